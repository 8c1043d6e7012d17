; The night sky behind the afterword, reached by *call from the title: four frames of twinkling
; stars cycle every third idle pass behind the text window until the title releases them.
*bg_anim 3,SKY01,SKY02,SKY03,SKY04,#0123
*end

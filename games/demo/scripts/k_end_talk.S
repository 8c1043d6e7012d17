; The second ending again, for the gallery and the recollection.
*bg BG02,3
*spr C01A
>ユウ
この<はなし>話はまた<こんど>今度。\
*vend

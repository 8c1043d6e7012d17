; The first ending, after the window was opened: the meadow at night. Whether the stars were
; seen on the click map (F010) changes what Aoi says.
; Skipping stops here, so that the ending is read.
*break
*title Starry Night
; The night spreads from the middle of the screen: a mask wipe with its own mask.
*wipeset WIPE01
*bg BG03,5
*music 2
*spr C02A
>Aoi
*switch
{(F010=1)
The stars we saw a moment ago fill the whole sky.\
{
We have not seen the stars yet. Let's go outside.\
}
; Two shooting stars from a parts sheet, drawn on the window and then kept as part of the scene
; (with the text window closed first, so that the scene keeps only the sky).
*win_close
*partsload PARTS02
*ptset 0,0,64,32,560,50
*ptset 64,0,128,32,250,120
*fix
*sleep 1500
>Yu
A shooting star. I'm glad we opened the window.\
; Eyes closed: the night becomes one colour with a single star, both in one fade.
*grb S001
*gra B01,3
>Aoi
Even with my eyes closed, I can see one [col 4]star[col 0].\
; The ending's read mark: unread text stops skipping; a second reading may skip it.
*mark 1
*gameclr
; A cleared game opens every picture of the gallery.
*cgfull
>Guide
Ending 1: “Starry Night”
Thank you for playing. Back to the title.\
*music -10
*win_close
*fadeout 13
:sunrise
; Morning comes: a short movie, made at build time beside the archives. A click ends it after
; about a second; the title follows when it is over.
*movie SUNRISE.MPG
*chain STITLE

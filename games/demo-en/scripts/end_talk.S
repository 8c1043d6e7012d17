; The second ending, after talking on with the window shut: two figures in the lamp-lit room.
; What was clicked on the map (V002: 1 the wall, 2 the window) picks what Aoi says.
; Skipping stops here, so that the ending is read.
*break
*title The Talk Goes On
*bg BG02,12
*music 2
*char C01A,C02A
>Aoi
*cjmp V002-1
{
That scratch on the wall, Yu made it long ago.\
{
Let's look at the stars another time.\
}
>Yu
The talk goes on.\
; The night goes by: the text window shuts, a fade to black, then the empty room fades in.
*win_close
*fadeout 13
*sleep 1000
*bg BG02,0
*fadein 13
>Guide
Until morning, the two of them and ＄_Q talked on.\
; The ending's read mark: unread text stops skipping; a second reading may skip it.
*mark 2
*gameclr
; A cleared game opens every picture of the gallery.
*cgfull
>Guide
Ending 2: “The Talk Goes On”
Thank you for playing. Back to the title.\
*music -10
*chain STITLE

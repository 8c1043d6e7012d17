; The demo's first script: a meadow, a guide, a voice, a room.
*bg BG01
; Where the figures of each layout stand (centre x, top y): one, two, three and four figures.
!S080=400;S090=120;S081=260;S082=540;S091=120;S092=120
!S083=170;S084=400;S085=630;S093=120;S094=120;S095=120
!S086=110;S087=300;S088=500;S089=690;S096=120;S097=120;S098=120;S099=120
*music 1
>Guide
*cv V0001
Welcome to the Glomix demo.
Click, press Return or turn the wheel to go on.\
*spr C01A
>Guide
Everything here was drawn and played by code:
the pictures, the music, this voice.%30
*cv V0001
Listen to the voice to its end, then the chime:
*wait_v_end
*se SE01
\
*bg BG02,3
*spr C01A,C02A
>アオイ
こんにちは。ここは部屋の中です。
文字は一つずつ表示されます。\
>Guide
Now the stage: backgrounds, figures in several layouts, an overlay and transitions.\
*bg BG01,12
*spr C01A,C02A,C01A,5000
Three figures in the three-figure layout, after a mosaic and a slow cross-fade.\
*spr C02A,C01A,C02A,C01A,21
Four figures, sliding in from the right.\
!S020=1
!S023=96
*ovr C02A,1,300,60
An overlay over the figures, a little more than a third seen.\
*ovr OFF,8
*clrb 7
The overlay goes in a block dissolve, the figures in an iris.\
*bg BG02,13
A soft wipe back to the room.\
>Guide
That is all for now.\
*music -10

; The demo's first script: a meadow, a guide, a voice, a room, a menu and a click map. The menu's
; case picks the ending (end_open or end_talk); both return to the title (STITLE).
; A fresh story: no variables or flags left from an earlier play.
*gameinit
*title A Room at Dusk
; From here on the player may save, load and look back at the text.
!S000=0;S028=1
; The splash: the name on the black window for a second and a half.
*direct LOGO,1500,250,260
*bg BG01
; Where the figures of each layout stand (centre x, top y): one, two, three and four figures.
!S080=400;S090=120;S081=260;S082=540;S091=120;S092=120
!S083=170;S084=400;S085=630;S093=120;S094=120;S095=120
!S086=110;S087=300;S088=500;S089=690;S096=120;S097=120;S098=120;S099=120
*music 1
; The cat of the story has a name of its own, kept in name slot 2 (＄_Q in text).
*string 2,Mike
>Guide
*cv V0001
Welcome to the Glomix demo.
Click, press Return or turn the wheel
to go on.\
>Guide
Text in any language: déjà vu, Привет!
한국어: 안녕하세요, 반갑습니다.
中文：你好，很高兴见到你。\
*spr C01A
; A white flash, the picture shaken, and a comic mark blinking beside the guide's head.
*effect FLASH
*shake 0
*manpu MANPU01,2,440,110
>Guide
Everything here is drawn and played by code:
the pictures, the music, this voice.%30
*cv V0001
Hear the voice to its end, then the chime:
*wait_v_end
*se SE01
\
*bg BG02,3
*char C01A,C02A
>Aoi
Hello. This is the room. ＄_Q is[wait 10] here too.
Letters appear [delay 4]one by one[delay 0]. [col 4]Colours[col 0] change as well.\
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
Now the text: coloured names, word readings,
a novel page, a menu, a click map and a second script.\
>Yu
The room at <dusk>twilight, isn't it?\
>Aoi
Yes. Outside the <window>pane it is night already.\
; The novel layout: the scene darkens and the text fills the screen.
*mode 1
Yu: “A <silent>quiet night.”
Aoi: “Only the sound of the wind.”

In the novel layout the page holds many lines,
and names are typed as text. A click turns the page.\
*mode 0
!V001=0;V002=0
; A game saved while the menu waits resumes at the line that asks.
*backto
>Guide
Choose one. The third case is hidden by its condition.
*select
{Open the window
!V001=1
>Aoi
I opened the window. The wind comes in.\
{Talk on like this
!V001=2
>Yu
Let's <talk>chat on like this.\
{(V001=9)The secret door
This case never shows.\
}
*if (V001=1) *seloop SE10
>Guide
Next, a second script: a click map over the room.\
*call extra
*seoff
; The route in one number, menu case then map area (the afterword on the title shows it).
*calc V003=V001*10+V002
; The menu's case picks the ending; what was clicked on the map changes a line in it.
*if (V001=1) *chain end_open
*chain end_talk

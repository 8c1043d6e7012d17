; The second ending, after talking on with the window shut: two figures in the lamp-lit room.
; What was clicked on the map (V002) changes what アオイ says.
*title 続く話
*bg BG02,12
*music 2
*spr C01A,C02A
>アオイ
*if (V002=1) the_wall
<ほし>星はまた<こんど>今度<み>見ましょう。\
*go both
:the_wall
あの<かべ>壁の<きず>傷、<むかし>昔ユウが<つ>付けたんですよ。\
:both
>ユウ
<はなし>話はまだ<つづ>続きます。\
*gameclr
>Guide
エンド２「続く話」
Thank you for playing. Back to the title.\
*music -10
*chain STITLE

; The second ending, after talking on with the window shut: two figures in the lamp-lit room.
; What was clicked on the map (V002: 1 the wall, 2 the window) picks what アオイ says.
; Skipping stops here, so that the ending is read.
*break
*title 続く話
*bg BG02,12
*music 2
*char C01A,C02A
>アオイ
*cjmp V002-1
{
あの<かべ>壁の<きず>傷、<むかし>昔ユウが<つ>付けたんですよ。\
{
<ほし>星はまた<こんど>今度<み>見ましょう。\
}
>ユウ
<はなし>話はまだ<つづ>続きます。\
; The night goes by: the text window shuts, a fade to black, then the empty room fades in.
*win_close
*fadeout 13
*sleep 1000
*bg BG02,0
*fadein 13
>Guide
<あさ>朝まで、<ふたり>二人と＄_Qの<はなし>話は<つづ>続きました。\
; The ending's read mark: unread text stops skipping; a second reading may skip it.
*mark 2
*gameclr
; A cleared game opens every picture of the gallery.
*cgfull
>Guide
エンド２「続く話」
Thank you for playing. Back to the title.\
*music -10
*chain STITLE

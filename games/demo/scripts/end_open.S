; The first ending, after the window was opened: the meadow at night. Whether the stars were
; seen on the click map (F010) changes what アオイ says.
*title 星の夜
*bg BG03,3
*music 2
*spr C02A
>アオイ
*if (F010=0) no_stars
さっき<み>見えた<ほし>星が、<そら>空いっぱいに<ひろ>広がっています。\
*go both
:no_stars
<ほし>星はまだ<み>見ていませんね。<そと>外に<で>出てみましょう。\
:both
>ユウ
<まど>窓を<あ>開けてよかった。\
*gameclr
>Guide
エンド１「星の夜」
Thank you for playing. Back to the title.\
*music -10
*chain STITLE

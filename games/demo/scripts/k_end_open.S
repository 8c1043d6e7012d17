; The first ending again, for the gallery and the recollection.
*bg BG03,3
*music 2
*spr C02A
>アオイ
<ほし>星が<そら>空に<ひろ>広がっています。\
*vend

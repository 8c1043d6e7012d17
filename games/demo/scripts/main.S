; The demo's first script: a meadow, a guide, a voice, a room.
*bg BG01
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
That is all for now.\
*music -10

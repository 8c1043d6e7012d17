; The demo's second script, reached by *call from main: a click map over the room.
*partsload PARTS01
>Guide
Click the left wall or window (colour area).
*clickmap room
{左の壁
!V002=1
>ユウ
<かべ>壁に<ちい>小さな<きず>傷がある。\
{窓
!V002=2
; The stars were seen: the first ending remembers them.
!F010=1
>アオイ
<まど>窓の<そと>外に<ほし>星が<み>見えます。\
}
>Guide
Back to the first script.\
*end

; The demo's second script, reached by *call from main: a click map over the room.
*partsload PARTS01
>Guide
Click the left wall or window (colour area).
*clickmap room
{The left wall
!V002=1
>Yu
There is a small scratch on the wall.\
{The window
!V002=2
; The stars were seen: the first ending remembers them.
!F010=1
>Aoi
I can see stars outside the window.\
}
>Guide
Back to the first script.\
*end

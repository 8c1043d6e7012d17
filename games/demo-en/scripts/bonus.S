; The extras after the ending, reached from the title's "おまけ": the choice flowchart, the map
; and the staff roll, one after the other. The flowchart's and the map's entries call labels of
; this script, which return here when they end.
*tw_set 0
*bg BG01,3
*seltree 0
*win_open
>Guide
The map: the bright markers are the places you may visit today.\
*win_close
; The map: places 1 and 2 are open (S300, S301), place 3 is not; one action is used (S142);
; the day picture stands in the corner while the map is in use (S004, day S110).
!S300=1;S301=1;S302=0;S142=1;S143=1;S004=1;S110=1
*map
!S004=0
*win_close
*roll CREDITS
*end
:MEADOW
*win_open
>Guide
The meadow at sunset, where the story began.\
*end
:GUIDE
*win_open
>Guide
The guide said hello here.\
*end
:SKY
*win_open
>Guide
The sky above the meadow.\
*end
:ROOM
*win_open
>Guide
The room with the window.\
*end
:WINDOW
*win_open
>Guide
Stars outside the window.\
*end
:PLACE1
*win_open
>Guide
You walk to the first place on the map.\
*end
:PLACE2
*win_open
>Guide
You walk to the second place on the map.\
*end
:PLACE3
*win_open
>Guide
The third place was closed today.\
*end

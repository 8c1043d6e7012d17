The meadow at dusk,1,bonus:MEADOW
 Meeting the guide,2,bonus:GUIDE
 Looking at the sky,3,bonus:SKY
In the room,4,bonus:ROOM
 Outside the window,5,bonus:WINDOW
END
ALLEND

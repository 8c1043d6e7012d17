*MUSIC 2
*GRA BG03,1
*RESET
*CENTER XY
Glomix Demo
*PUT 1
*WAIT 30
*ERA 1
*WAIT 35
*CENTER X
Pictures, music and voice
made by code
*PUT 1
*WAIT 70
*ERA 1
*WAIT 75
*WIN 0,480,800,600
*CENTER XY
Thank you for playing.
*PUT 1
*WAIT 110
*MUSIC 0

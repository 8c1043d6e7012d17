; The galleries of the album: the pictures the player has seen (VIEW_1, with the percentage) and
; the endings to replay (VIEW_3). VIEW_2 lists the scenes and the E flags that unlock them.
:VIEW_0
}
:VIEW_1
TYPE:0
GRA:GAL1,GAL2
PLATE:GPLATE
PLATE2:GPLATE2
SET:1
MUSIC:1
THM_SIZE:150,112
1:60,160
2:240,160
3:420,160
4:600,160
PER_NUM:GPERNUM
PER_POS:660,40
EXIT:680,520,780,570
M3:480,520,660,570
}
1:BG01
2:BG02
3:BG03
4:BG04,SKY01,SKY02
}
:VIEW_2
SET:1
}
1:10,END_OPEN
2:11,END_TALK
}
:VIEW_3
TYPE:1
GRA:GAL3,GAL4
SET:1
MUSIC:2
THM_SIZE:150,112
1:60,160
2:240,160
EXIT:680,520,780,570
M1:480,520,660,570
CAPTION:40,320,760,360
}
1:10,k_end_open,Starry Night
2:11,k_end_talk,The Talk Goes On
}

:room
2
Left wall,40,60,420,380
$F80,1

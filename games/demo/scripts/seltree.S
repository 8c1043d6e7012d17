夕暮れの牧場,1,bonus:MEADOW
 ガイドに会う,2,bonus:GUIDE
 空を見る,3,bonus:SKY
部屋の中,4,bonus:ROOM
 窓の外,5,bonus:WINDOW
END
ALLEND

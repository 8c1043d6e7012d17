; The second ending again, for the gallery and the recollection.
*bg BG02,3
*spr C01A
>Yu
More of this talk another time.\
*vend

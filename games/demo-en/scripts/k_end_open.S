; The first ending again, for the gallery and the recollection.
*bg BG03,3
*music 2
*spr C02A
>Aoi
The stars fill the whole sky.\
*vend

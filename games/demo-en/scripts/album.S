; The album, offered on the title once a game has been cleared: the gallery of pictures and
; endings, and the recollection of the endings reached.
*tw_set 0
*bg BG04,3
*music 1
*select
{Gallery
*viewer VIEW_1
*chain album
{Recollection
*kaisou
*chain album
{Back
*chain STITLE
}

; The title, reached after either ending: start again, or quit; a game once cleared (E999, set by
; gameclr) also offers the afterword, the album (gallery and recollection, album.S) and the
; extras (flowchart, map and staff roll, bonus.S), and last
; the epilogue (epilogue.S).
; No text window on the title: the page is cleared and the window stays shut.
*tw_set 0
*bg BG04,3
*music 1
*select
{はじめから
*chain main
{(E999=1)あとがき
*call sky
*win_open
>Guide
Made with gmz build; every picture and sound by code.
Cleared [?S100] time(s) here. Last route: [?V003]
(the menu case, then the click map area).\
Every route is played in CI by the headless explorer.\
*bg_anim RELEASE
*chain STITLE
{(E999=1)アルバム
*chain album
{(E999=1)おまけ
*call bonus
*chain STITLE
{おわる
*exitgame
{(E999=1)後日談
*chain epilogue
}

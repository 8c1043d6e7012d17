; The title, reached after either ending: start again, read the afterword once a game has been
; cleared (E999, set by gameclr), or quit.
*win_close
*bg BG04,3
*music 1
*select
{はじめから
*chain main
{(E999=1)あとがき
>Guide
This demo was made with gmz build from pictures and sounds drawn by code.
Every route through it is played in CI by the headless explorer.\
*chain STITLE
{おわる
*exitgame
}

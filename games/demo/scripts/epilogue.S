; The epilogue, offered on the title once a game has been cleared: the next day. The name dialog
; names the two (the text shows the names typed), a plate slides in as a free-standing object,
; a menu without a `backto` point (its page, with a reading over a word, comes back from a saved
; game as it stood) picks the last line, and a scrolling text ends the game.
*tw_set 0
*bg BG01,3
*music 1
*win_open
>Guide
The next day, in the meadow.
Name the two, or keep their names.\
*setname
>Guide
＄_Oと＄_Pは、また<まきば>牧場に<き>来ました。\
; The day's plate slides in from the left as an object drawn on the window, then stays on the
; stage; the room's picture below replaces it before the menu.
*win_close
*obj_load 0,day02
*obj_set 0,40,40,120
*obj_set 0,120,40,120
*obj_set 0,200,40,120
*obj_fix 0,280,40,400
*obj_del 0
*win_open
>Guide
Day two begins.\
*bg BG02,3
*char C01A,C02A
>アオイ
<きょう>今日はどうしますか。
*select
{手紙を書く
!V004=1
>Guide
＄_Oは<ほし>星の<よる>夜のことを<てがみ>手紙に<か>書きました。\
{星を待つ
!V004=2
>Guide
＄_Pと<よる>夜まで<ほし>星を<ま>待ちました。\
}
>Guide
The end of the demo. The words roll upward;
a click ends them once the game is cleared.\
*win_close
*sroll
*chain STITLE

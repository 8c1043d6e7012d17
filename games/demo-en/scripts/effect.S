; Screen effects played by "effect NAME": a block starts at ":NAME"; F steps fill or tint the
; window (F + red, green, blue digits [+ weight digit], then ms), F alone shows the stage.
:FLASH
Fggg,40,F,50,Fggg8,60,F,40
:END

; The demo game's fixed settings.
TITLE:Glomix Demo
MAKER:Glomix
MAKER_REG:Software\Glomix
GAME_ID:demo
DEFAULT_NAME:ユウ
DEFAULT_NAME2:アオイ
; The text window (adventure layout).
TXW_OFS_X:20
TXW_OFS_Y:420
TXW_SIZE_X:760
TXW_SIZE_Y:170
TXW_COLOR_R:0
TXW_COLOR_G:0
TXW_COLOR_B:32
TXW_ALPHA:160
TXW_ALPHA2:128
FONT_NAME:ＭＳ ゴシック
FONT_SIZE:22
; Text lines 1 to 4 (the adventure layout leaves line 0 free) stand 30 pixels apart from y 450.
TX_OFS_X:30
TX_OFS_Y:0
TX_PITCH_X:12
TX_PITCH_Y:30
MOJI_MAX_X:56
MOJI_MAX_Y:4
; English lines break between words, not inside them.
WORD_WRAP:1
; The novel layout.
TX2_OFS_X:60
TX2_OFS_Y:50
TX2_PITCH_X:12
TX2_PITCH_Y:32
MOJI_MAX2_X:56
MOJI_MAX2_Y:16
; Name plate and click-wait mark.
NP_OFS_X:30
NP_OFS_Y:385
NP_SZ_X:200
NP_SZ_Y:32
CLICK_WAIT_OFS_X:740
CLICK_WAIT_OFS_Y:560
CLICK_WAIT_SIZE_X:24
CLICK_WAIT_SIZE_Y:24
CLICK_WAIT_PAT:8
CLICK_WAIT_TIMING:1
; Choices.
SELECT_Y_POS:240
SELECT_Y_PITCH:48
SELECT_EXPAND:0
; Everything lies beside the program; nothing on a disc.
GZD_GRA:0
GZD_GJP:0
GZD_GDT:0
GZD_WAV:0
GZD_OGG:0
GZD_SE:0
GZD_ANIM:0
VOLUME1:100
VOLUME2:80
VOLUME3:80
VOLUME4:70
TACHI_TYPE:0
PANEL_USE:0
LOG_FONTSIZE:20
LOG_PITCH:28
LOG_LINES:16
; The backlog: its lines from (60, 60), the scroll bar at the right with its arrows and track.
LOG_WINDOW:60,60,700,540
LOG_BAR:740,60,760,540
LOG_BAR_INSIDE:0,20,20,460
LOG_BAR_UP:740,60,760,80
LOG_BAR_DOWN:740,520,760,540
; Speakers: number, name, colour (R, G, B: 0-9, A-F or G).
NAME:0,ユウ,GGG
NAME:1,アオイ,8CG
NAME:2,Guide,GG0
END

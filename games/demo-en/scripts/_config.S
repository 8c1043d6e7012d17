; The English demo's fixed settings: the demo's, with UTF-8 text laid out by the font's advances.
TITLE:Glomix Demo (English)
; The scripts are UTF-8: every text path works on whole UTF-8 characters.
ENCODING:UTF-8
MAKER:Glomix
MAKER_REG:Software\Glomix
GAME_ID:demo-en
DEFAULT_NAME:Yu
DEFAULT_NAME2:Aoi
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
; A face with kana and kanji (the only kind the engine takes as the game's face; its marks need them)
; whose Latin letters are proportional. Korean and simplified Chinese, which it lacks, come from the
; installed faces that have them.
FONT_NAME:IPAPGothic
FONT_SIZE:22
; Text lines 1 to 4 (the adventure layout leaves line 0 free) stand 30 pixels apart from y 450.
; A line's 46 places of 12 pixels end at window x 582, a little left of the quick-button bar (591).
TX_OFS_X:30
TX_OFS_Y:0
TX_PITCH_X:12
TX_PITCH_Y:30
MOJI_MAX_X:46
MOJI_MAX_Y:4
; English lines break between words, not inside them.
WORD_WRAP:1
; Latin text by the face's real advances.
PROPORTIONAL:1
; The novel layout.
; Eleven lines of 56 places from (60, 50): the last ends above the quick-button bar, which stands
; at the text window's top right (611, 423) in this layout too.
TX2_OFS_X:60
TX2_OFS_Y:50
TX2_PITCH_X:12
TX2_PITCH_Y:32
MOJI_MAX2_X:56
MOJI_MAX2_Y:11
; Name plate and click-wait mark. The plate (its own picture, 44 rows) holds names with descenders
; drawn 6 rows down, shadow included, and ends where the text window begins.
NP_OFS_X:30
NP_OFS_Y:376
NP_SZ_X:200
NP_SZ_Y:44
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
VOLUME1:0
VOLUME2:0
VOLUME3:0
VOLUME4:0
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
NAME:0,Yu,GGG
NAME:1,Aoi,8CG
NAME:2,Guide,GG0
; The configuration screen: its pictures and where each element lies on them (make_assets draws
; the same layout).
CFG_GRA:CONFIG1,CONFIG2
CFG_WM_WIN:170,80,270,110
CFG_WM_FULL:280,80,380,110
CFG_GM_NORMAL:170,120,270,150
CFG_GM_FAST:280,120,380,150
CFG_TM_NORMAL:170,160,270,190
CFG_TM_FAST:280,160,380,190
CFG_MS_STOP:170,200,270,230
CFG_MS_NONE:280,200,380,230
CFG_MW_SCENE:170,240,270,270
CFG_MW_LOG:280,240,380,270
CFG_RIGHT_CLICK:64,30,40,310,110,310,180,310,250,310,320,310
CFG_SOUND:84,30,40,390,130,390,220,390,310,390
CFG_HSE:64,30,40,470,110,470,180,470,250,470,320,470
CFG_VOL_CVTEST:540,240,640,270
CFG_VOL_DEFAULT:660,240,760,270
CFG_DEFAULT:430,530,560,570
CFG_DETAIL:570,530,680,570
CFG_CLOSE:690,530,780,570
CFG_VOL_BAR:220,20
CFG_VOL1:540,80
CFG_VOL2:540,120
CFG_VOL3:540,160
CFG_VOL4:540,200
CFG_VOL_KNOB:CFGKNOB1
CFG_AUTO:540,330,760,350
CFG_AUTO_KNOB:CFGKNOB2
CFG_SHASEL_SIZE:0,0
END

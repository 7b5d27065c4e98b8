/* Standard command, string and window ids of the class library. Plain
   #defines only: resource scripts include this file. */
#ifndef AFXRES_H_INCLUDED
#define AFXRES_H_INCLUDED

#ifdef RC_INVOKED
#  ifndef _INC_WINDOWS
#    include <winresrc.h>
#  endif
#endif

#define ID_SEPARATOR 0

#define IDR_MAINFRAME 128

/* File */
#define ID_FILE_NEW             0xE100
#define ID_FILE_OPEN            0xE101
#define ID_FILE_CLOSE           0xE102
#define ID_FILE_SAVE            0xE103
#define ID_FILE_SAVE_AS         0xE104
#define ID_FILE_PAGE_SETUP      0xE105
#define ID_FILE_PRINT_SETUP     0xE106
#define ID_FILE_PRINT           0xE107
#define ID_FILE_PRINT_DIRECT    0xE108
#define ID_FILE_PRINT_PREVIEW   0xE109
#define ID_FILE_MRU_FILE1       0xE110
#define ID_FILE_MRU_FIRST       0xE110
#define ID_FILE_MRU_LAST        0xE11F

/* Edit */
#define ID_EDIT_CLEAR           0xE120
#define ID_EDIT_CLEAR_ALL       0xE121
#define ID_EDIT_COPY            0xE122
#define ID_EDIT_CUT             0xE123
#define ID_EDIT_FIND            0xE124
#define ID_EDIT_PASTE           0xE125
#define ID_EDIT_PASTE_LINK      0xE126
#define ID_EDIT_PASTE_SPECIAL   0xE127
#define ID_EDIT_REPEAT          0xE128
#define ID_EDIT_REPLACE         0xE129
#define ID_EDIT_SELECT_ALL      0xE12A
#define ID_EDIT_UNDO            0xE12B
#define ID_EDIT_REDO            0xE12C

/* Window */
#define ID_WINDOW_NEW           0xE130
#define ID_WINDOW_ARRANGE       0xE131
#define ID_WINDOW_CASCADE       0xE132
#define ID_WINDOW_TILE_HORZ     0xE133
#define ID_WINDOW_TILE_VERT     0xE134
#define ID_WINDOW_SPLIT         0xE135
#define AFX_IDM_WINDOW_FIRST    0xE130
#define AFX_IDM_WINDOW_LAST     0xE13F
#define AFX_IDM_FIRST_MDICHILD  0xFF00

/* Help and application */
#define ID_APP_ABOUT            0xE140
#define ID_APP_EXIT             0xE141
#define ID_HELP_INDEX           0xE142
#define ID_HELP_FINDER          0xE143
#define ID_HELP_USING           0xE144
#define ID_CONTEXT_HELP         0xE145
#define ID_HELP                 0xE146
#define ID_DEFAULT_HELP         0xE147

#define ID_NEXT_PANE            0xE150
#define ID_PREV_PANE            0xE151

/* View */
#define ID_VIEW_TOOLBAR         0xE800
#define ID_VIEW_STATUS_BAR      0xE801

/* Status bar indicators */
#define ID_INDICATOR_EXT        0xE700
#define ID_INDICATOR_CAPS       0xE701
#define ID_INDICATOR_NUM        0xE702
#define ID_INDICATOR_SCRL       0xE703
#define ID_INDICATOR_OVR        0xE704
#define ID_INDICATOR_REC        0xE705
#define ID_INDICATOR_KANA       0xE706

/* Strings */
#define AFX_IDS_APP_TITLE       0xE000
#define AFX_IDS_IDLEMESSAGE     0xE001
#define AFX_IDS_HELPMODEMESSAGE 0xE002
#define AFX_IDS_APP_TITLE_EMBEDDING 0xE003
#define AFX_IDS_COMPANY_NAME    0xE004
#define AFX_IDS_OBJ_TITLE_INPLACE 0xE005
#define AFX_IDS_UNTITLED        0xF000
#define AFX_IDS_SAVEFILE        0xF001
#define AFX_IDS_SAVEFILECOPY    0xF002
#define AFX_IDS_ALLFILTER       0xF004
#define AFX_IDS_OPENFILE        0xF00B
#define AFX_IDP_ASK_TO_SAVE     0xF010
#define AFX_IDP_FAILED_TO_OPEN_DOC   0xF011
#define AFX_IDP_FAILED_TO_SAVE_DOC   0xF012
#define AFX_IDP_FAILED_TO_CREATE_DOC 0xF013
#define AFX_IDS_SCSIZE          0xEF00
#define AFX_IDS_SCCLOSE         0xEF06

/* Window ids */
#define AFX_IDW_PANE_FIRST      0xE900
#define AFX_IDW_PANE_LAST       0xE9FF
#define AFX_IDW_TOOLBAR         0xE800
#define AFX_IDW_STATUS_BAR      0xE801
#define AFX_IDW_PREVIEW_BAR     0xE802
#define AFX_IDW_RESIZE_BAR      0xE803
#define AFX_IDW_REBAR           0xE804
#define AFX_IDW_DIALOGBAR       0xE805
#define AFX_IDW_DOCKBAR_TOP     0xE81B
#define AFX_IDW_DOCKBAR_LEFT    0xE81C
#define AFX_IDW_DOCKBAR_RIGHT   0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM  0xE81E
#define AFX_IDW_DOCKBAR_FLOAT   0xE81F
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST  0xE8FF
#define AFX_IDW_SIZE_BOX        0xEA20

#ifndef RT_TOOLBAR
#  define RT_TOOLBAR MAKEINTRESOURCE(241)
#endif
#define RT_TOOLBAR_ID 241

#endif

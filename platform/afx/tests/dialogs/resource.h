// Templates and controls of the dialog tests.
#pragma once
#define IDD_DATA      100
#define IDD_PAGE_A    101
#define IDD_PAGE_B    102
#define IDD_EDITONLY  103
#define IDD_OWNERDRAW 104
#define IDD_FILECHILD 105

#define IDC_COUNT     1001
#define IDC_NAME      1002
#define IDC_WRAP      1003
// Three buttons of one radio group. DDX_Radio is given the first and counts from 0, so the order
// of IDC_MODE1 to IDC_MODE3 gives the values 0 to 2.
#define IDC_MODE1     1004
#define IDC_MODE2     1005
#define IDC_MODE3     1006
#define IDC_SPEED     1007
#define IDC_COLOR     1008
#define IDC_FRUIT     1009
#define IDC_VALUE     1010
#define IDC_A_VALUE   1011
#define IDC_B_NAME    1012
#define IDC_B_FLAG    1013
#define IDC_LIST      1014
#define IDC_PROMPT    1015
#define IDC_ICONBTN   1016
#define IDC_CHILDFLAG 1017

// Resource ids of the sample MDI program.
#pragma once
#define IDR_SAMPLETYPE          2
#define ID_SAMPLE_TOGGLE        32771
#define ID_SAMPLE_NOHANDLER     32772
#define ID_SAMPLE_COUNT         32773
#define ID_INDICATOR_SAMPLE     32774

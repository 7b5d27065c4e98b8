// Resource ids of the trace utility; its language modules carry the same ids.
#pragma once

#define TRACE_RESOURCE_KEY "Utility\\CVTrace"

#define IDS_TRACE_TITLE 1400
#define IDS_TRACE_STARTED 1401
#define IDS_TRACE_LEGEND 1402
#define IDS_TRACE_SENT 1403
#define IDS_TRACE_RECEIVED 1404
#define IDS_TRACE_STOPPED 1405
#define IDS_TRACE_NO_FILE 1406
#define IDS_TRACE_WRITE_FAILED 1407
#define IDS_TRACE_UNTITLED 1408

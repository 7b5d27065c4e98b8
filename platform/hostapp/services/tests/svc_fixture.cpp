#include "svc_fixture.h"

#include <testsupport/testmain.h>

// The services are used as the host uses them: registered with regsvr32,
// created through COM from a single-threaded apartment.
int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.testHook = false;
    return orvatest::RunTests(argc, argv, options);
}

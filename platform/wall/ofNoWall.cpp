// The wall's place in a build without Open MPI: embertrail itself, which a single screen runs
// without MPI installed or started.
#include <cstdlib>

#include "ofReporter.h"
#include "ofScreenWall.h"
#include "ofStandardOutput.h"

ofScreenWall& ofJoinWall(int, int) {
    ofWriteLine(ofStandardStream::error,
                ofGetProgramName() +
                    ": --wall runs in embertrail-wall, this program built with Open MPI, "
                    "under mpirun: mpirun --host a,b,c embertrail-wall --wall 3x1");
    std::exit(2);
}

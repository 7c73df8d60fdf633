#pragma once

// Writes the 64-byte host frame sent on every tick. Protocol code only: the window reads its
// parameter widgets into ParamValues and hands them in.

#include "frame.h"

#include <QtGlobal>

// The parameter widgets' values as they stand: one element per ParamRow.
struct ParamValues
{
    bool revs[ParamRowCount] = {};   // check box not unchecked
    int chan[ParamRowCount] = {};    // combo box index, -1 without a current item
    double scal[ParamRowCount] = {}; // spin box value
    double zero[ParamRowCount] = {}; // spin box value
    int prot = 0;                    // combo box index, -1 without a current item
};

// Fills frame (64 bytes) with the header, the command and the requested frame type and its
// CRC. params fill the payload only when frameType is FrameType::ParamUpload; every other
// frame carries 56 bytes of 0.
void writeHostFrame(quint8 *frame, quint8 command, quint8 frameType, const ParamValues &params);

// Reading the RoQ parameter file and naming the output frames.
#include "tools/roqencoder/RoqParams.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/text/Parser.h"
#include "framework/Common.h"

namespace {

// Turns a parameter file into encoder settings and a list of input lines, then produces picture
// names from that list one at a time. initFromFile resets the settings, reads keywords in file
// order and hands the input block to ReadInputBlock, which stores each line with its number range
// and frame count. NextFrameFileName then steps through the frames, and FrameFileName maps each
// frame number back to a line and a number within its range. The timecode flag affects both
// halves, so that keyword has to come before the input block.
const int PARAM_LEXER_FLAGS = 152;
// Keeps frame arithmetic far from int overflow, whatever the numbers in the file.
const long long MAX_FRAME_TOTAL = INT_MAX / 4;
// Nine digits fit an int, so FieldValue can narrow the saturated value without loss.
const int MAX_RANGE_NUMBER = 999999999;

bool Is(const vxToken& token, const char* key) { return vxStr::CompareNoCase(token.c_str(), key) == 0; }

// Frame budgets beyond what a frame chunk can carry only overflow the budget sums.
const int MAX_FRAME_BYTES = 65536;

int BoundedFrameSize(const char* key, int value) {
    // Both limits are accepted: -5 becomes 0 and 70000 becomes 65536.
    if (value < 0 || value > MAX_FRAME_BYTES) {
        const int bounded = value < 0 ? 0 : MAX_FRAME_BYTES;
        common->Printf("WARNING: %s %d is out of range 0 to %d; using %d\n", key, value, MAX_FRAME_BYTES, bounded);
        return bounded;
    }
    return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The character at p is taken whatever it is (not the terminator), then digits; p ends after them.
vxStr ReadRangeField(const char*& p) {
    vxStr field;
    if (*p != '\0') {
        // Taking the first character unchecked lets a sign through: in "[-5-10]" the start field
        // is "-5", which FieldValue turns into 0.
        field.Append(*p++);
    }
    while (IsDigit(*p)) {
        field.Append(*p++);
    }
    return field;
}

// The decimal value of a field, saturated; a field that is no number is 0.
int FieldValue(const vxStr& field) {
    long long value = strtoll(field.c_str(), nullptr, 10);
    if (value < 0) {
        value = 0;
    }
    return value > MAX_RANGE_NUMBER ? MAX_RANGE_NUMBER : static_cast<int>(value);
}

// A key such as "24_fps_in_30_fps_out" reaches the parser as a number and a name with no
// blank between them: they are one word again.
bool ReadKey(vxParser& parser, vxToken& token) {
    if (!parser.ReadToken(&token)) {
        return false;
    }
    if (token.type != TOKEN_NUMBER) {
        return true;
    }
    vxToken next;
    // A number that ends the file is still returned as a key.
    if (!parser.ReadToken(&next)) {
        return true;
    }
    // Only a name that touches the number is joined; anything else goes back to the parser as the
    // next key.
    if (next.type == TOKEN_NAME && next.linesCrossed == 0 && next.whiteSpaceStart == next.whiteSpaceEnd) {
        token += next.c_str();
    } else {
        parser.UnreadToken(&next);
    }
    return true;
}

int TimecodeFrames(const vxStr& field) {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    // Pairs of digits are read from the left and absent ones stay 0. At 30 frames a second
    // "01020304" is 108000 + 2 * 1800 + 3 * 30 + 4 = 111694.
    sscanf(field.c_str(), "%2d%2d%2d%2d", &hours, &minutes, &seconds, &frames);
    return hours * 108000 + minutes * 1800 + seconds * 30 + frames;
}

}  // namespace

void vxRoqParams::ResetValues() {
    scaleDown = twentyFourToThirty = videoIn = timecode = inputDirGiven = screenshot = false;
    startPaletteGiven = endPaletteGiven = fixedPalette = keyColorGiven = threeDO = codebook = false;
    noAlpha = fullSearch = hasSound = scaleable = false;
    onFrame = 0;
    frameCount = 0;
    frameTotal = 0;
    inputDir = "";
    firstFrameSize = 57344;
    normalFrameSize = 20000;
    stillFrameQuality = 85;
}

void vxRoqParams::initFromFile(const char* fileName) {
    vxParser parser(fileName, PARAM_LEXER_FLAGS);
    // Returns before ResetValues, so an unreadable file leaves the settings as they were.
    if (!parser.IsLoaded()) {
        common->Printf("Error: can't open param file %s\n", fileName);
        return;
    }
    common->Printf("initFromFile: %s\n", fileName);
    ResetValues();

    vxToken token;
    vxToken value;
    while (ReadKey(parser, token)) {
        if (Is(token, "input_dir")) {
            parser.ReadToken(&value);
            inputDir = value;
            inputDirGiven = true;
        } else if (Is(token, "scale_down")) {
            scaleDown = true;
        } else if (Is(token, "fullsearch")) {
            fullSearch = true;
            // Raises whatever budget is set at this point, 20000 to 30000 by default. A later
            // normalframesize or timecode replaces the result, while after timecode it turns 4500
            // into 6750.
            normalFrameSize = BoundedFrameSize("normalframesize", normalFrameSize + normalFrameSize / 2);
        } else if (Is(token, "scaleable")) {
            scaleable = true;
        } else if (Is(token, "no_alpha")) {
            noAlpha = true;
        } else if (Is(token, "24_fps_in_30_fps_out")) {
            twentyFourToThirty = true;
        } else if (Is(token, "video_in")) {
            videoIn = true;
        } else if (Is(token, "timecode")) {
            timecode = true;
            firstFrameSize = 12288;
            normalFrameSize = 4500;
        } else if (Is(token, "sound")) {
            parser.ReadToken(&value);
            soundFile = value;
            hasSound = true;
        } else if (Is(token, "has_sound")) {
            hasSound = true;
        } else if (Is(token, "filename")) {
            parser.ReadToken(&value);
            outputFile = value;
        } else if (Is(token, "start_palette")) {
            parser.ReadToken(&value);
            vxStr::Format(startPalette, "palettes/%s", value.c_str());
            startPaletteGiven = true;
        } else if (Is(token, "end_palette")) {
            parser.ReadToken(&value);
            vxStr::Format(endPalette, "palettes/%s", value.c_str());
            endPaletteGiven = true;
        } else if (Is(token, "fixed_palette")) {
            parser.ReadToken(&value);
            // Shares startPalette with start_palette, so the later of the two keywords decides the
            // name.
            vxStr::Format(startPalette, "palettes/%s", value.c_str());
            fixedPalette = true;
        } else if (Is(token, "key_color")) {
            for (byte& c : keyColor) {
                // Keeps the low eight bits only: 300 is stored as 44.
                c = static_cast<byte>(parser.ParseInt());
            }
            keyColorGiven = true;
        } else if (Is(token, "just_delta")) {
            // accepted; changes nothing
        } else if (Is(token, "codebook")) {
            codebook = true;
        } else if (Is(token, "firstframesize")) {
            firstFrameSize = BoundedFrameSize("firstframesize", parser.ParseInt());
        } else if (Is(token, "normalframesize")) {
            normalFrameSize = BoundedFrameSize("normalframesize", parser.ParseInt());
        } else if (Is(token, "stillframequality")) {
            stillFrameQuality = parser.ParseInt();
        } else if (Is(token, "input")) {
            ReadInputBlock(parser);
        }
    }

    // Applied after the whole file is read, so the keyword may stand before or after the input
    // block. 100 input frames become 125.
    if (twentyFourToThirty) {
        frameTotal += frameTotal >> 2;
    }
    frameCount = frameTotal;
    common->Printf("  + reading a total of %d frames in %s\n", frameCount, inputDir.c_str());
}

void vxRoqParams::ReadInputBlock(vxParser& parser) {
    // A second input block replaces the first instead of adding to it.
    lines.clear();
    frameTotal = 0;
    long long total = 0;
    vxToken token;
    while (parser.ReadToken(&token) && !Is(token, "end_input")) {
        inputLine_t line;
        line.fileName = token;
        bool atBracket = false;
        while (parser.ReadTokenOnLine(&token)) {
            if (token == "[") {
                atBracket = true;
                break;
            }
            // Tokens are joined without the blanks between them; a name that needs a blank writes
            // "^", which NextFrameFileName turns back.
            line.fileName += token.c_str();
        }
        vxStr range;
        if (atBracket) {
            range = "[";
            atBracket = false;
            while (parser.ReadTokenOnLine(&token)) {
                if (token == "[") {
                    atBracket = true;
                    break;
                }
                range += token.c_str();
            }
            // Two more bracket groups may follow on the line; they carry nothing.
            for (int group = 0; group < 2 && atBracket; group++) {
                atBracket = false;
                while (parser.ReadTokenOnLine(&token)) {
                    if (token == "[") {
                        atBracket = true;
                        break;
                    }
                }
            }
        }
        if (range[0] == '[') {
            line.lineType = 1;
            if (timecode) {
                ReadTimecodeRange(range.c_str(), line);
            } else {
                ReadRange(range.c_str(), line);
            }
        } else {
            line.lineType = 0;
            line.lineFrames = 1;
        }
        total += line.lineFrames;
        // Capped after each line so the sum stays small. frameTotal can then be less than the
        // lines hold, and the frames beyond it are not reached.
        if (total > MAX_FRAME_TOTAL) {
            total = MAX_FRAME_TOTAL;
        }
        lines.push_back(line);
    }
    frameTotal = static_cast<int>(total);
}

// "[" start "-" end "]" or "[" start "-" end "+" step "]"; the fields as text.
static void SplitRange(const char* text, vxStr& start, vxStr& end, vxStr& step) {
    // Steps over the "[" that ReadInputBlock put in front. "[0001-0010+3]" splits into "0001",
    // "0010" and "3", with leading zeros kept for SetPadding.
    const char* p = text + 1;
    start = ReadRangeField(p);
    if (*p != '-') {
        common->Error("Error: invalid range on middle \n");
    }
    p++;
    end = ReadRangeField(p);
    if (*p == ']') {
        step = "1";
        return;
    }
    if (*p != '+') {
        common->Error("Error: invalid range on close\n");
    }
    p++;
    step = "";
    while (IsDigit(*p)) {
        step.Append(*p++);
    }
}

static void SetPadding(const vxStr& start, bool& padded, int& padLength) {
    // Only the start field decides: "0001" pads to 4 digits, while "0" and "1" do not pad.
    padded = start[0] == '0' && start.Length() > 1;
    padLength = padded ? start.Length() : 0;
}

static int LineFrames(int start, int end, int step) {
    // Checked before the division below; a "+" with no digits after it also arrives here as 0.
    if (step <= 0) {
        common->Error("Error: invalid range step\n");
    }
    const int distance = start > end ? start - end : end - start;
    // Works in both directions and counts the start: 1 to 10 by 3 gives 9 / 3 + 1 = 4 frames, and
    // 1 to 9 by 3 gives 3, never reaching 9.
    return distance / step + 1;
}

void vxRoqParams::ReadRange(const char* text, inputLine_t& line) {
    vxStr start;
    vxStr end;
    vxStr step;
    SplitRange(text, start, end, step);
    line.rangeStep = FieldValue(step);
    line.rangeStart = FieldValue(start);
    line.rangeEnd = FieldValue(end);
    line.lineFrames = LineFrames(line.rangeStart, line.rangeEnd, line.rangeStep);
    SetPadding(start, line.padded, line.padLength);
}

void vxRoqParams::ReadTimecodeRange(const char* text, inputLine_t& line) {
    vxStr start;
    vxStr end;
    vxStr step;
    SplitRange(text, start, end, step);
    line.rangeStep = FieldValue(step);
    // Both ends become frame counts, so the step counts frames too and ranges cross minute and
    // hour borders without special care.
    line.rangeStart = TimecodeFrames(start);
    line.rangeEnd = TimecodeFrames(end);
    line.lineFrames = LineFrames(line.rangeStart, line.rangeEnd, line.rangeStep);
    SetPadding(start, line.padded, line.padLength);
}

void vxRoqParams::FrameFileName(vxStr& out, int n) const {
    out = "";
    int index = n < frameTotal ? n : frameTotal;
    if (twentyFourToThirty) {
        // Every fifth output frame repeats the one before: n = 3 gives 4 - 0 - 1 = 3, n = 4 gives
        // 5 - 1 - 1 = 3 and n = 5 gives 4. encodeStream sees the equal names and can write a
        // repeat chunk.
        index = (index + 1) - (index + 1) / 5 - 1;
    }
    int base = 0;
    size_t found = 0;
    // Finds the line holding the frame, with base as the number of frames in the lines before it.
    // Past the last line the name stays empty.
    while (found < lines.size() && base + lines[found].lineFrames <= index) {
        base += lines[found].lineFrames;
        found++;
    }
    if (found == lines.size()) {
        return;
    }
    const inputLine_t& line = lines[found];
    if (line.lineType == 0) {
        out = line.fileName;
        return;
    }
    vxStr left = line.fileName;
    vxStr right;
    // The number replaces the first "*", or follows the whole name when there is none.
    const int star = line.fileName.Find('*');
    if (star >= 0) {
        left = line.fileName.Mid(0, star);
        right = line.fileName.c_str() + star + 1;
    }
    // Multiplied as long long because frame offset times step can exceed an int on the way. For 10
    // down to 1 by 3, the third frame has offset 2 * 3 = 6 and number 4.
    const long long offset = static_cast<long long>(index - base) * line.rangeStep;
    const long long number = line.rangeEnd < line.rangeStart ? line.rangeStart - offset : line.rangeStart + offset;
    const int value = static_cast<int>(number);
    if (timecode) {
        const int hours = value / 108000;
        const int minutes = (value / 1800) % 60;
        // The folder repeats hours and minutes: 111694 becomes "0102/01020304" between the two
        // name parts.
        vxStr::Format(out, "%s%.02d%.02d/%.02d%.02d%.02d%.02d%s", left.c_str(), hours, minutes, hours, minutes,
                      (value / 30) % 60, value % 30, right.c_str());
    } else if (line.padded) {
        // The width is a minimum: with two digits 8 prints as "08", but 100 keeps all three.
        vxStr::Format(out, "%s%0*d%s", left.c_str(), line.padLength, value, right.c_str());
    } else {
        vxStr::Format(out, "%s%d%s", left.c_str(), value, right.c_str());
    }
}

const char* vxRoqParams::NextFrameFileName() {
    vxStr name;
    FrameFileName(name, onFrame);
    // Each call advances one frame, so asking for a name also consumes it. The pointer returned
    // below is to currentFile's text, which the next call overwrites.
    onFrame++;
    if (inputDirGiven) {
        currentFile = inputDir;
        currentFile += "/";
        currentFile += name.c_str();
    } else {
        currentFile = name;
    }
    // Runs on the joined path, so "^" in the input directory becomes a blank as well.
    currentFile.Replace("^", " ");
    return currentFile.c_str();
}

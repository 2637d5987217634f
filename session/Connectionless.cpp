// Writers and readers of the connectionless messages, field by field in the order of the
// layouts. Writers allow overflow and report it; readers never trust a length.
#include "session/Connectionless.h"

#include <cstring>

// The text is walked to its 0 byte, so it must not be null. An escape sequence loses only its
// leading byte: ESC followed by "[2J" comes out as the plain characters "[2J". Tabs and carriage
// returns go too, being below 32.
vxStr PeerText(const char* text) {
    vxStr safe;
    for (const char* c = text; *c; c++) {
        // The cast keeps bytes from 128 up: as a signed char they would be negative, compare below
        // 32 and be dropped.
        if (static_cast<unsigned char>(*c) >= 32 || *c == '\n') {
            safe.Append(*c);
        }
    }
    return safe;
}

// ---- vxNetReader ----

int vxNetReader::Bits(int numBits) {
    // A negative numBits asks for a signed value of that width, as Short does with -16; the room
    // check needs the plain width.
    const int count = numBits < 0 ? -numBits : numBits;
    // The whole field must be there before a bit is read. With 3 bytes left Long fails and leaves
    // the read position alone, so a Byte after it still succeeds. As -1 can also be a real value,
    // callers test overrun, which stays set once it is set.
    if (msg.GetRemainingReadBits() < count) {
        overrun = true;
        return -1;
    }
    return msg.ReadBits(numBits);
}

void vxNetReader::String(char* buffer, int size) {
    // ReadString stops at a 0 or a 255 byte; without one the string ran off the end.
    const byte* data = msg.GetReadData();
    bool terminated = false;
    // The scan starts at the read position and leaves it where it is; at the end of the message it
    // does not run at all, which counts as unterminated.
    for (int i = msg.GetReadCount(); i < msg.GetSize(); i++) {
        if (data[i] == 0 || data[i] == 255) {
            terminated = true;
            break;
        }
    }
    if (!terminated) {
        overrun = true;
    }
    // The read goes ahead even without a terminator, so the caller has to look at overrun before
    // using the text.
    msg.ReadString(buffer, size);
}

// Goes through a stack buffer because the checked read needs plain characters. The size still
// counts the closing 0, so a size of 12 keeps 11 characters, and sizes above the buffer are
// lowered to it.
void vxNetReader::String(vxStr& text, int size) {
    char buffer[MAX_CONNECTIONLESS_NAME];
    String(buffer, size < MAX_CONNECTIONLESS_NAME ? size : MAX_CONNECTIONLESS_NAME);
    text = buffer;
}

// As vxBitMsg::ReadDeltaDict without a base, with each string checked.
void vxNetReader::Dict(vxDict& dict) {
    char key[MAX_STRING_CHARS];
    char value[MAX_STRING_CHARS];
    dict.Clear();
    for (;;) {
        // Pairs follow each other until an empty key. The overrun test comes first, so a key that
        // was cut off is never stored.
        String(key, sizeof(key));
        if (overrun || key[0] == '\0') {
            break;
        }
        String(value, sizeof(value));
        // A value cut off by the end of the message is stored as well, but overrun is then set:
        // the next key ends the loop and the calling reader refuses the whole message.
        dict.Set(key, value);
    }
    // The second list names keys to remove and also ends with an empty key. It has to be consumed
    // even when it is empty, or the fields after the dictionary would be read from the wrong
    // place. After an overrun it stops at its first key.
    for (;;) {
        String(key, sizeof(key));
        if (overrun || key[0] == '\0') {
            break;
        }
        dict.Delete(key);
    }
}

bool vxNetReader::ChecksumList(int* checksums, int maxCount, int& count) {
    count = 0;
    for (;;) {
        const int checksum = Long();
        // Past the end Long gives -1, not 0, so without this test the missing end would be stored
        // as a checksum.
        if (overrun) {
            return false;
        }
        if (checksum == 0) {
            return true;
        }
        // Tested after the closing 0, so a list that fills the array exactly is accepted. With
        // maxCount 2, the longs 5, 7, 0 give a count of 2 and true; 5, 7, 9 give false, with the
        // first two stored.
        if (count == maxCount) {
            return false;
        }
        checksums[count++] = checksum;
    }
}

// ---- framing ----

void Connectionless_Begin(vxBitMsg& msg, const char* name) {
    // Set before the first write, so that a field too long for the buffer marks the message as
    // overflowed and the writer can run on to Finish.
    msg.SetAllowOverflow(true);
    msg.BeginWriting();
    // Packets of vxMsgChannel carry their channel id in these same 16 bits, so the two kinds can
    // be told apart only while no live channel uses -1.
    msg.WriteShort(CONNECTIONLESS_MESSAGE_ID);
    msg.WriteString(name);
}

bool Connectionless_ReadName(const vxBitMsg& msg, char name[MAX_CONNECTIONLESS_NAME]) {
    // Set first, so the name is empty when the datagram turns out to be of the other kind.
    name[0] = '\0';
    // The only rewind among the readers. The position lives in the message, not in vxNetReader, so
    // the reader for the named message carries on right behind the name; this function has to run
    // before it.
    msg.BeginReading();
    vxNetReader reader(msg);
    if (reader.Short() != CONNECTIONLESS_MESSAGE_ID) {
        return false;
    }
    reader.String(name, MAX_CONNECTIONLESS_NAME);
    // Also catches a datagram of less than two bytes: Short then gives -1, which equals the id and
    // passes the test above, but overrun is set.
    return !reader.overrun;
}

// Writers do not check field by field; this one question at the end covers them all. On false the
// buffer holds no complete message.
static bool Finish(const vxBitMsg& msg) { return !msg.IsOverflowed(); }

// ---- client to server ----

bool Connectionless_WriteGetInfo(vxBitMsg& msg, int challenge) {
    Connectionless_Begin(msg, "getInfo");
    msg.WriteLong(challenge);
    return Finish(msg);
}

bool Connectionless_WriteChallenge(vxBitMsg& msg, int clientId) {
    Connectionless_Begin(msg, "challenge");
    // The client id takes 32 bits here but 16 signed bits in "connect" and the checksum lists, so
    // it has to fit the smaller field.
    msg.WriteLong(clientId);
    return Finish(msg);
}

bool Connectionless_WriteConnect(vxBitMsg& msg, const vxConnectMsg& connect) {
    Connectionless_Begin(msg, "connect");
    msg.WriteLong(connect.protocol);
    msg.WriteLong(connect.checksum);
    msg.WriteLong(connect.challenge);
    msg.WriteShort(connect.clientId);
    msg.WriteLong(connect.maxRate);
    // ReadConnect keeps 11 characters of the guid and 16 of the password; longer ones are cut
    // there without an error.
    msg.WriteString(connect.guid.c_str());
    // The password is the one text that travels with all eight bits.
    msg.WriteString(connect.password.c_str(), -1, false);
    msg.WriteShort(0);
    return Finish(msg);
}

// The counterpart of vxNetReader::ChecksumList. No count is sent, so a checksum of 0 cannot be
// carried: 5, 0, 7 would be read as the single entry 5. An empty list is just the closing 0.
static void WriteChecksums(vxBitMsg& msg, const int* checksums, int count) {
    for (int i = 0; i < count; i++) {
        msg.WriteLong(checksums[i]);
    }
    msg.WriteLong(0);
}

bool Connectionless_WritePureClient(vxBitMsg& msg, const vxChecksumListMsg& list) {
    Connectionless_Begin(msg, "pureClient");
    msg.WriteLong(list.challenge);
    msg.WriteShort(list.clientId);
    // requestNum is not part of this message; the reader sets it to 0.
    WriteChecksums(msg, list.checksums, list.numChecksums);
    return Finish(msg);
}

bool Connectionless_WriteDownloadRequest(vxBitMsg& msg, const vxChecksumListMsg& list) {
    Connectionless_Begin(msg, "downloadRequest");
    msg.WriteLong(list.challenge);
    msg.WriteShort(list.clientId);
    // This long is all that sets the layout apart from "pureClient", and it must stay in front of
    // the list, which runs up to its own 0.
    msg.WriteLong(list.requestNum);
    WriteChecksums(msg, list.checksums, list.numChecksums);
    return Finish(msg);
}

bool Connectionless_WriteRcon(vxBitMsg& msg, const char* password, const char* command) {
    Connectionless_Begin(msg, "rcon");
    // The reader keeps 1023 characters of each of the two strings and drops the rest.
    msg.WriteString(password);
    msg.WriteString(command);
    return Finish(msg);
}

// As in the other readers built on vxNetReader, the results are written even on failure, a missing
// number as -1. They mean nothing until the return value has been checked.
bool Connectionless_ReadGetInfo(const vxBitMsg& msg, int& challenge) {
    vxNetReader reader(msg);
    challenge = reader.Long();
    return !reader.overrun;
}

bool Connectionless_ReadChallenge(const vxBitMsg& msg, int& clientId) {
    vxNetReader reader(msg);
    clientId = reader.Long();
    return !reader.overrun;
}

bool Connectionless_ReadConnect(const vxBitMsg& msg, vxConnectMsg& connect) {
    vxNetReader reader(msg);
    // The fields are read in the order of Connectionless_WriteConnect with no test in between: a
    // read past the end is harmless and overrun remembers it, so one test at the end is enough.
    connect.protocol = reader.Long();
    connect.checksum = reader.Long();
    connect.challenge = reader.Long();
    connect.clientId = reader.Short();
    connect.maxRate = reader.Long();
    reader.String(connect.guid, MAX_CONNECT_GUID);
    reader.String(connect.password, MAX_CONNECT_PASSWORD);
    // The closing short is not read: senders may leave it out.
    return !reader.overrun;
}

bool Connectionless_ReadPureClient(const vxBitMsg& msg, vxChecksumListMsg& list) {
    vxNetReader reader(msg);
    list.challenge = reader.Long();
    list.clientId = reader.Short();
    // Not in this message, so a record used before for a download request does not keep its old
    // number.
    list.requestNum = 0;
    // The limit is the size of the array in vxChecksumListMsg; a longer list makes the message
    // malformed instead of being cut.
    return reader.ChecksumList(list.checksums, MAX_PURE_PAKS, list.numChecksums) && !reader.overrun;
}

bool Connectionless_ReadDownloadRequest(const vxBitMsg& msg, vxChecksumListMsg& list) {
    vxNetReader reader(msg);
    list.challenge = reader.Long();
    list.clientId = reader.Short();
    list.requestNum = reader.Long();
    return reader.ChecksumList(list.checksums, MAX_PURE_PAKS, list.numChecksums) && !reader.overrun;
}

bool Connectionless_ReadRcon(const vxBitMsg& msg, vxRconMsg& rcon) {
    vxNetReader reader(msg);
    reader.String(rcon.password, MAX_STRING_CHARS);
    reader.String(rcon.command, MAX_STRING_CHARS);
    return !reader.overrun;
}

// ---- server to client ----

// Readers stop at a slot number with any of these bits; writers end the list with 32.
static const int INFO_LIST_END_BITS = 0xe0;
// The value 32 is the lowest of the three end bits. Slots 0 to 31 leave all three clear, so a
// single byte is either a slot or the end.
static const int INFO_LIST_END = 32;

bool Connectionless_WriteInfoResponse(vxBitMsg& msg, const vxInfoResponseMsg& info) {
    Connectionless_Begin(msg, "infoResponse");
    msg.WriteLong(info.challenge);
    msg.WriteLong(info.protocol);
    // Written against no base, the form that vxNetReader::Dict reads back.
    msg.WriteDeltaDict(info.serverInfo, nullptr);
    for (int i = 0; i < info.numClients && i < MAX_INFO_CLIENTS; i++) {
        const vxInfoClient& client = info.clients[i];
        // The mask keeps a slot from looking like the end of the list: 33 would go out as 1, not
        // as an end byte.
        msg.WriteByte(client.slot & 31);
        msg.WriteShort(client.ping);
        msg.WriteLong(client.rate);
        // What every reader keeps of a name, and no more.
        char name[MAX_INFO_NAME];
        // Copynz cuts to the buffer and closes it with a 0, so a name of 40 characters is sent as
        // its first 31.
        vxStr::Copynz(name, client.name, sizeof(name));
        msg.WriteString(name);
    }
    // Written even without players, since the reader looks for an end byte in any case.
    msg.WriteByte(INFO_LIST_END);
    msg.WriteLong(-1);
    return Finish(msg);
}

bool Connectionless_WriteChallengeResponse(vxBitMsg& msg, const vxChallengeResponseMsg& response) {
    Connectionless_Begin(msg, "challengeResponse");
    msg.WriteLong(response.challenge);
    msg.WriteShort(response.serverId);
    msg.WriteString(response.gameBase.c_str());
    msg.WriteString(response.game.c_str());
    return Finish(msg);
}

bool Connectionless_WriteConnectResponse(vxBitMsg& msg, const vxConnectResponseMsg& response) {
    Connectionless_Begin(msg, "connectResponse");
    msg.WriteLong(response.clientNum);
    msg.WriteLong(response.gameInitId);
    msg.WriteLong(response.gameFrame);
    msg.WriteLong(response.gameTime);
    msg.WriteDeltaDict(response.serverInfo, nullptr);
    return Finish(msg);
}

bool Connectionless_WritePureServer(vxBitMsg& msg, const int* checksums, int count) {
    Connectionless_Begin(msg, "pureServer");
    // No challenge or client id goes before the list here, unlike the lists a client sends.
    WriteChecksums(msg, checksums, count);
    return Finish(msg);
}

bool Connectionless_WriteDownloadInfo(vxBitMsg& msg, const vxDownloadInfoMsg& info) {
    Connectionless_Begin(msg, "downloadInfo");
    msg.WriteLong(info.requestNum);
    // The type decides what follows: a url, a list, or nothing for other types such as
    // SERVER_DL_NONE.
    msg.WriteByte(info.type & 255);
    if (info.type == SERVER_DL_REDIRECT) {
        msg.WriteString(info.url.c_str());
    } else if (info.type == SERVER_DL_LIST) {
        for (int i = 0; i < info.entries.Num(); i++) {
            const vxDownloadEntry& entry = info.entries[i];
            // Everything but SERVER_PAK_YES goes out as SERVER_PAK_NO, so an entry that holds the
            // value of SERVER_PAK_END cannot end the list early.
            msg.WriteByte(entry.type == SERVER_PAK_YES ? SERVER_PAK_YES : SERVER_PAK_NO);
            msg.WriteString(entry.name.c_str());
            // Must match the test in the reader, which expects a url and a size after
            // SERVER_PAK_YES alone.
            if (entry.type == SERVER_PAK_YES) {
                msg.WriteString(entry.url.c_str());
                msg.WriteLong(entry.size);
            }
        }
        msg.WriteByte(SERVER_PAK_END);
    }
    return Finish(msg);
}

bool Connectionless_WritePrint(vxBitMsg& msg, const vxPrintMsg& print) {
    Connectionless_Begin(msg, "print");
    msg.WriteLong(print.type);
    // The code is on the wire for this type only. ReadPrint makes the same test; if the two
    // differ, the text is read from the wrong place.
    if (print.type == SERVER_PRINT_GAMEDENY) {
        msg.WriteLong(print.code);
    }
    msg.WriteString(print.text.c_str());
    return Finish(msg);
}

bool Connectionless_WriteDisconnect(vxBitMsg& msg) {
    Connectionless_Begin(msg, "disconnect");
    return Finish(msg);
}

bool Connectionless_ReadInfoResponse(const vxBitMsg& msg, vxInfoResponseMsg& info) {
    vxNetReader reader(msg);
    info.challenge = reader.Long();
    info.protocol = reader.Long();
    reader.Dict(info.serverInfo);
    // Doubles as the index of the next free record while the list is read.
    info.numClients = 0;
    for (;;) {
        const int slot = reader.Byte();
        // A missing byte reads as -1, which has the end bits set as well; overrun is what tells a
        // list that was cut off from one that ended.
        if (reader.overrun) {
            return false;
        }
        if (slot & INFO_LIST_END_BITS) {
            break;
        }
        // Players past the record's room are read and dropped.
        vxInfoClient surplus;
        // The count moves only while there is room: the 32nd player fills the array and the 33rd
        // lands in surplus. Its fields still have to be read to reach the next slot byte.
        vxInfoClient& client = info.numClients < MAX_INFO_CLIENTS ? info.clients[info.numClients++] : surplus;
        client.slot = slot;
        client.ping = reader.Short();
        client.rate = reader.Long();
        reader.String(client.name, sizeof(client.name));
    }
    // The closing long is not read: it carries nothing.
    return !reader.overrun;
}

bool Connectionless_ReadChallengeResponse(const vxBitMsg& msg, vxChallengeResponseMsg& response) {
    vxNetReader reader(msg);
    response.challenge = reader.Long();
    response.serverId = reader.Short();
    reader.String(response.gameBase, MAX_STRING_CHARS);
    reader.String(response.game, MAX_STRING_CHARS);
    return !reader.overrun;
}

bool Connectionless_ReadConnectResponse(const vxBitMsg& msg, vxConnectResponseMsg& response) {
    vxNetReader reader(msg);
    response.clientNum = reader.Long();
    response.gameInitId = reader.Long();
    response.gameFrame = reader.Long();
    response.gameTime = reader.Long();
    reader.Dict(response.serverInfo);
    return !reader.overrun;
}

bool Connectionless_ReadPureServer(const vxBitMsg& msg, int* checksums, int maxCount, int& count) {
    vxNetReader reader(msg);
    return reader.ChecksumList(checksums, maxCount, count);
}

bool Connectionless_ReadDownloadInfo(const vxBitMsg& msg, vxDownloadInfoMsg& info) {
    vxNetReader reader(msg);
    info.requestNum = reader.Long();
    info.type = reader.Byte();
    // Both are emptied first, so a reused record holds only what belongs to the type just read.
    info.url = "";
    info.entries.Clear();
    if (info.type == SERVER_DL_REDIRECT) {
        reader.String(info.url, MAX_STRING_CHARS);
    } else if (info.type == SERVER_DL_LIST) {
        for (;;) {
            const int type = reader.Byte();
            if (reader.overrun || type == SERVER_PAK_END) {
                break;
            }
            // The end marker is tested before this, so exactly MAX_PURE_PAKS entries are accepted
            // and one more makes the message malformed.
            if ((type != SERVER_PAK_NO && type != SERVER_PAK_YES) || info.entries.Num() == MAX_PURE_PAKS) {
                return false;
            }
            // A new entry each time, so a SERVER_PAK_NO entry has an empty url and a size of 0.
            vxDownloadEntry entry;
            entry.type = type;
            reader.String(entry.name, MAX_STRING_CHARS);
            if (type == SERVER_PAK_YES) {
                reader.String(entry.url, MAX_STRING_CHARS);
                entry.size = reader.Long();
            }
            info.entries.Append(entry);
        }
    } else if (info.type != SERVER_DL_NONE) {
        // Unknown types are refused, and so is the -1 of a message that ended before its type.
        return false;
    }
    return !reader.overrun;
}

bool Connectionless_ReadPrint(const vxBitMsg& msg, vxPrintMsg& print) {
    vxNetReader reader(msg);
    print.type = reader.Long();
    // Stays 0 for the types that carry no code.
    print.code = 0;
    if (print.type == SERVER_PRINT_GAMEDENY) {
        print.code = reader.Long();
    }
    reader.String(print.text, MAX_STRING_CHARS);
    return !reader.overrun;
}

// ---- master server and update service ----

bool Connectionless_WriteHeartbeat(vxBitMsg& msg) {
    Connectionless_Begin(msg, "heartbeat");
    return Finish(msg);
}

bool Connectionless_WriteGetServers(vxBitMsg& msg, const vxGetServersMsg& request) {
    Connectionless_Begin(msg, "getServers");
    msg.WriteLong(request.protocol);
    msg.WriteString(request.game.c_str());
    // The three filters share the last byte of the message, two bits each. The masks keep a larger
    // value out of its neighbour: 5 is sent as 1.
    msg.WriteBits(request.filterPassword & 3, 2);
    msg.WriteBits(request.filterPlayers & 3, 2);
    msg.WriteBits(request.filterGameType & 3, 2);
    return Finish(msg);
}

bool Connectionless_WriteServers(vxBitMsg& msg, const vxNetAdr* servers, int count) {
    Connectionless_Begin(msg, "servers");
    for (int i = 0; i < count; i++) {
        // Six bytes for each server, with no count and no end marker: the list ends where the
        // datagram ends.
        msg.WriteData(servers[i].ip, 4);
        msg.WriteUShort(servers[i].port);
    }
    return Finish(msg);
}

bool Connectionless_WriteVersionCheck(vxBitMsg& msg, const vxVersionCheckMsg& check) {
    Connectionless_Begin(msg, "versionCheck");
    msg.WriteLong(check.protocol);
    msg.WriteString(check.version.c_str());
    msg.WriteString(check.guid.c_str());
    return Finish(msg);
}

bool Connectionless_WriteNewVersion(vxBitMsg& msg, const vxNewVersionMsg& version) {
    Connectionless_Begin(msg, "newVersion");
    msg.WriteString(version.message.c_str());
    // Written as 0 or 1; the reader takes any byte above 0 as true, and the -1 of a missing byte
    // as false.
    msg.WriteByte(version.directDownload ? 1 : 0);
    msg.WriteString(version.url.c_str());
    msg.WriteByte(version.fileType & 255);
    msg.WriteString(version.fallbackUrl.c_str());
    return Finish(msg);
}

bool Connectionless_WriteVersionDL(vxBitMsg& msg, int status) {
    Connectionless_Begin(msg, "versionDL");
    // The version has its major part in the upper 16 bits: 1.42 is 65536 + 42 = 65578.
    msg.WriteLong(ASYNC_PROTOCOL_VERSION);
    msg.WriteShort(status);
    return Finish(msg);
}

bool Connectionless_ReadGetServers(const vxBitMsg& msg, vxGetServersMsg& request) {
    vxNetReader reader(msg);
    request.protocol = reader.Long();
    reader.String(request.game, MAX_STRING_CHARS);
    // Positive widths read unsigned, so each filter is 0 to 3, or -1 when the message ended early.
    request.filterPassword = reader.Bits(2);
    request.filterPlayers = reader.Bits(2);
    request.filterGameType = reader.Bits(2);
    return !reader.overrun;
}

bool Connectionless_ReadServers(const vxBitMsg& msg, vxList<vxNetAdr>& servers) {
    servers.Clear();
    // The test covers a whole entry, so no read inside the loop can run past the end. From 20
    // bytes three servers are read and 2 bytes are left over; an empty list is valid too.
    while (msg.GetRemainingData() >= 6) {
        vxNetAdr adr;
        memset(&adr, 0, sizeof(adr));
        adr.type = NA_IP;
        msg.ReadData(adr.ip, 4);
        // Read unsigned, so ports above 32767 keep their value.
        adr.port = static_cast<uint16_t>(msg.ReadUShort());
        servers.Append(adr);
    }
    return true;
}

bool Connectionless_ReadVersionCheck(const vxBitMsg& msg, vxVersionCheckMsg& check) {
    vxNetReader reader(msg);
    check.protocol = reader.Long();
    reader.String(check.version, MAX_STRING_CHARS);
    reader.String(check.guid, MAX_STRING_CHARS);
    return !reader.overrun;
}

bool Connectionless_ReadNewVersion(const vxBitMsg& msg, vxNewVersionMsg& version) {
    vxNetReader reader(msg);
    reader.String(version.message, MAX_STRING_CHARS);
    // A missing byte gives -1 and so false; the return value reports the overrun.
    version.directDownload = reader.Byte() > 0;
    reader.String(version.url, MAX_STRING_CHARS);
    version.fileType = reader.Byte();
    reader.String(version.fallbackUrl, MAX_STRING_CHARS);
    return !reader.overrun;
}

bool Connectionless_ReadVersionDL(const vxBitMsg& msg, int& protocol, int& status) {
    vxNetReader reader(msg);
    protocol = reader.Long();
    status = reader.Short();
    return !reader.overrun;
}

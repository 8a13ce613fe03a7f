/*
 * Reads and writes the system information group: a seven-register version block, seven
 * identification texts and the device ID, of which only the texts are written back. Read block
 * kFirstText + t is the text that write block t sends, so DecodeBlock and EncodeBlock both take a
 * text's size from kWrites[t].count. Texts pass through PackText and UnpackText, two Latin-1
 * characters per register. setTextField runs PackText first, so a text that does not fit throws
 * before m_texts changes.
 */
#include "groups/sysinfo/C_M852_SysInfo.h"

#include "base/ComponentError.h"
#include "groups/SharedRoutines.h"

namespace {

// These are indices into kReads. Text blocks run from 1 to 7 and become Text values by subtracting
// kFirstText.
enum Block { kVersions = 0, kFirstText = 1, kDeviceId = 8 };

constexpr CDataGroup::ReadBlock kReads[] = {
    {1200, 7},                                                  // versions (1206 read, not used)
    {1110, 10}, {1120, 10}, {1130, 10}, {1140, 10},             // designation .. location
    {1150, 5},  {1155, 5},  {1160, 5},                          // three serial numbers
    {9999, 1},                                                  // device ID
};
constexpr CDataGroup::WriteBlock kWrites[] = {
    {16, 1110, 10}, {16, 1120, 10}, {16, 1130, 10}, {16, 1140, 10}, {16, 1150, 5}, {16, 1155, 5}, {16, 1160, 5},
};

}  // namespace

C_M852_SysInfo::C_M852_SysInfo(CMsgManager* manager, QObject* parent)
    : CDataGroup(kWinID, kReads, kWrites, manager, parent) {}

// Text t indexes kWrites directly because the write table holds exactly the seven texts in Text
// order: Designation gives 10 registers and SerialATS gives 5.
int C_M852_SysInfo::TextRegisters(Text t) { return kWrites[t].count; }

void C_M852_SysInfo::setTextField(Text t, const QString& text) {
    (void)PackText(text, TextRegisters(t));  // refuses what the registers cannot hold
    m_texts[t] = text;
}

int C_M852_SysInfo::ModuleMajor(int k) const {
    if (k < 1 || k > 4) throw IndexOutOfRangeError();
    // The high nibble of the module byte is the major version: 0x23 gives 2, and ModuleMinor gives
    // 3.
    return m_module[k - 1] >> 4;
}

int C_M852_SysInfo::ModuleMinor(int k) const {
    if (k < 1 || k > 4) throw IndexOutOfRangeError();
    return m_module[k - 1] & 0x0F;
}

QString C_M852_SysInfo::UnpackText(const std::vector<qint16>& regs) {
    QString text;
    text.reserve(int(regs.size()) * 2);
    for (qint16 r : regs) {
        text.append(QChar(char16_t(LoByte(r))));
        text.append(QChar(char16_t(HiByte(r))));
    }
    return text;
}

std::vector<qint16> C_M852_SysInfo::PackText(const QString& text, int n) {
    // The length is checked before any packing, so a 21-character text for 10 registers throws at
    // once.
    if (text.size() > 2 * n) throw OverflowError();
    std::vector<qint16> regs(std::size_t(n), 0);
    for (qsizetype p = 0; p < text.size(); ++p) {
        const char16_t c = text.at(p).unicode();
        // A character above 0xFF has no single-byte form; the partly filled vector is dropped with
        // the throw.
        if (c > 0xFF) throw OverflowError();
        auto& word = regs[std::size_t(p / 2)];
        const quint16 bits = static_cast<quint16>(word);
        // Even positions (0-based) are the low byte, odd ones the high byte.
        word = static_cast<qint16>(p % 2 == 0 ? ((bits & 0xFF00u) | c) : ((bits & 0x00FFu) | (unsigned(c) << 8)));
    }
    return regs;
}

QString C_M852_SysInfo::ShownText(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

QString C_M852_SysInfo::FormatModuleVersion(int major, int minor) {
    if (major == 0 && minor == 0) return QStringLiteral("N/A");
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

void C_M852_SysInfo::DecodeBlock(int block, const Registers& r) {
    if (block == kVersions) {
        // Values go into locals and are stored only after r[6] has been read, so a short block
        // leaves m_control, m_pic and m_module unchanged.
        const quint16 control = quint16(r[0]);
        const quint16 pic = quint16(r[1]);
        quint8 modules[4];
        for (int k = 1; k <= 4; ++k) modules[k - 1] = LoByte(r[k + 1]);  // high byte ignored
        (void)r[6];  // spare, read with the block; its absence fails the decode
        m_control = control;
        m_pic = pic;
        for (int k = 0; k < 4; ++k) m_module[k] = modules[k];
        return;
    }
    if (block == kDeviceId) {
        m_DeviceID = r[0];
        return;
    }
    // For example, block 3 is Text 2 (Branch), unpacked from kWrites[2].count = 10 registers into
    // 20 characters.
    const int t = block - kFirstText;
    const int n = kWrites[t].count;
    std::vector<qint16> regs;
    for (int i = 0; i < n; ++i) regs.push_back(r[i]);
    m_texts[t] = UnpackText(regs);
}

std::vector<qint16> C_M852_SysInfo::EncodeBlock(int block) const {
    // Write block numbers are Text values as they stand, unlike read blocks, which are offset by
    // kFirstText.
    return PackText(m_texts[block], kWrites[block].count);
}

QString C_M852_SysInfo::ControlVersionText(int major, int minor) {
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

QString C_M852_SysInfo::PicVersionText(int major, int minor) { return QStringLiteral("%1.%2").arg(major).arg(minor); }

// The cast to quint16 shows the register pattern, so -1 gives "0xFFFF" and 300 gives "0x12C".
QString C_M852_SysInfo::DeviceIdText(qint16 id) { return QStringLiteral("0x") + QString::number(quint16(id), 16).toUpper(); }

#pragma once

// The window's texts that are not in the control table, each in Chinese and
// English side by side. A new text is one more Phrase here. Those that take
// values name them in braces, filled in by Fill().

#include "form/Language.h"
#include "router/ExportReader.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tolvane::form {

namespace text {

// The main window.
inline constexpr Phrase kCaption{"Tolvane1.0  作者：{author}", "Tolvane1.0  by {author}"};
inline constexpr Phrase kNoteV6{"适用于RouterOS 6.x版本.", "For RouterOS 6.x."};
inline constexpr Phrase kNoteV7{"适用于RouterOS 7.x版本.", "For RouterOS 7.x."};
// In the version's note once Copy has put the output on the clipboard.
inline constexpr Phrase kCopied{"已复制{lines}行脚本到剪切板.",
                                "Copied {lines} lines to the clipboard."};
// In the version's note when Generate finds no mode ticked.
inline constexpr Phrase kTickAMode{"请先勾选{nth}或{pcc}.", "Tick {nth} or {pcc} first."};
inline constexpr Phrase kCopiedBlank{"输出为空，只复制了一个空格.", "No script: copied one blank."};

// The About box: six lines.
inline constexpr Phrase kAboutTitle{"关于：", "About"};
inline constexpr Phrase kAboutAuthor{"作者：{author}", "Author: {author}"};
inline constexpr Phrase kAboutThanks{"感谢捐助：", "Thanks for donations:"};
inline constexpr Phrase kAboutOrder{"（排名不分先后）", "(in no particular order)"};
inline constexpr Phrase kAboutWritten{"程序编写日期：2010/09/08", "Written: 2010/09/08"};

// Steering rules: a row of the rules is named by its number from the top.
inline constexpr Phrase kSteerRow{"分流规则第{row}行", "steering row {row}"};
inline constexpr Phrase kSteerListTitle{"选择列表文件", "Choose a list file"};
inline constexpr Phrase kSteerListFiles{"网段列表", "Prefix lists"};
inline constexpr Phrase kSteerLine{"{field}的线路栏须填写1到{max}之间的线路号，而不是{value}。",
                                   "{field}: the Line column takes a line number from 1 to "
                                   "{max}, not {value}."};
inline constexpr Phrase kSteerNoValues{"{field}已填写线路号，但没有目的地址或来源。",
                                       "{field} has a line but no addresses."};
inline constexpr Phrase kSteerEmptyItem{"{field}中有空项，请删去多余的逗号。",
                                        "{field} has an empty item; remove the extra comma."};
inline constexpr Phrase kSteerNotDestination{
    "{field}中的{value}不是网段、主机地址或域名（域名仅限7.x），如203.0.113.0/24或bank.example。",
    "{value} in {field} is not a prefix, a host or (7.x only) a host name, such as "
    "203.0.113.0/24 or bank.example."};
inline constexpr Phrase kSteerNotSource{
    "{field}中的{value}不是内网网段或主机地址，如192.168.2.10。",
    "{value} in {field} is not a LAN prefix or host, such as 192.168.2.10."};
inline constexpr Phrase kSteerHostName{
    "{field}中的{value}是域名，只有7.x脚本让路由器解析域名；请改填其地址。",
    "{value} in {field} is a host name; only 7.x scripts have the router resolve host names: "
    "give its addresses instead."};
inline constexpr Phrase kSteerOutsideLan{"{field}中的来源{value}不在{lan}之内。",
                                         "The source {value} in {field} is not inside the {lan}."};
inline constexpr Phrase kSteerListEmpty{"{field}的列表文件{value}中没有网段。",
                                        "The list file {value} in {field} holds no prefix."};
inline constexpr Phrase kSteerTooLarge{
    "分流列表合并后共有{value}个网段，超过一个脚本可写的{max}个；请缩短列表。",
    "The steering lists hold {value} prefixes after merging, more than the {max} a script "
    "writes; shorten them."};
inline constexpr Phrase kSteerUnreadable{"无法读取{field}的列表文件{value}：{reason}",
                                         "Cannot read the list file {value} of {field}: {reason}"};
inline constexpr Phrase kSteerIsFolder{"这是文件夹", "it is a folder"};
inline constexpr Phrase kSteerIsDevice{"这是设备", "it is a device"};
inline constexpr Phrase kSteerReadFailed{"读取出错", "a read failed"};
inline constexpr Phrase kSteerCommaPath{
    "列表文件{value}的路径含有逗号，而逗号分隔各项；请把文件移到不含逗号的路径。",
    "The list file's path {value} holds a comma, which separates the items; move the file to a "
    "path without one."};
// Notices: {field} is the label of the field at fault.
inline constexpr Phrase kNoticeKind{"{field}中的{value}不是log、email:邮件地址或webhook:URL。",
                                    "{value} in {field} is not log, email:ADDRESS or webhook:URL."};
inline constexpr Phrase kNoticeMail{"{field}中的{value}不是一个邮件地址，如admin@example.net。",
                                    "{value} in {field} is not one mail address such as "
                                    "admin@example.net."};
// The URL itself is never shown: it may carry the hook's token.
inline constexpr Phrase kNoticeHook{
    "{field}中的web钩子不是带主机名的https://或http://地址，或含有空格或控制字符。",
    "The web hook in {field} is not an https:// or http:// URL with a host and no blank or "
    "control character."};
inline constexpr Phrase kNoticeBody{
    "{field}须含一次{placeholder}，标明消息的位置，不含控制字符，不超过1000字节。",
    "{field} must hold {placeholder} once, where the message goes, no control character, and "
    "at most 1000 bytes."};
inline constexpr Phrase kNoticeHold{"{field}须为{min}到{max}之间的秒数，而不是{value}。",
                                    "{field} takes seconds from {min} to {max}, not {value}."};
inline constexpr Phrase kSteerListTooLarge{"{field}的列表文件{value}大于64 MiB。",
                                           "The list file {value} of {field} is larger than "
                                           "64 MiB."};

// The line accounts dialog.
inline constexpr Phrase kAccountsTitle{"线路账号", "Line accounts"};
inline constexpr Phrase kWanList{"加入接口列表", "Join interface list"};
inline constexpr Phrase kDirect{"不参与负载的目的网段", "Unbalanced destinations"};
// Ports whose PPPoE sessions all dial with the port's MAC, and the quick way
// to add sessions on one port: the port, how many, the button.
inline constexpr Phrase kOneMac{"会话共用端口MAC的端口", "Ports whose sessions share one MAC"};
inline constexpr Phrase kAddSessions{"在端口上添加会话", "Add sessions on port"};
inline constexpr Phrase kAddSessionsButton{"添加", "Add"};
// A field of the line accounts dialog, named with the dialog.
inline constexpr Phrase kInAccounts{"{dialog}：{field}", "{dialog}: {field}"};
// A cell of the dialog: its line and its column.
inline constexpr Phrase kInAccountsLine{"{dialog}：线路{line}的{field}",
                                        "{dialog}, line {line}, {field}"};
inline constexpr Phrase kShowPasswords{"显示密码", "Show passwords"};
inline constexpr Phrase kOk{"确定", "OK"};
inline constexpr Phrase kCancel{"取消", "Cancel"};

// What is wrong with the input: {field} is the field's label, {value} the
// offending text in quotes.
inline constexpr Phrase kInputErrorTitle{"输入有误", "Input error"};
inline constexpr Phrase kNotALineCount{"{field}必须是{min}到{max}之间的整数。",
                                       "{field} must be a whole number from {min} to {max}."};
inline constexpr Phrase kBadPrefix{"{field}中的{value}不是IPv4网段，应写成如192.168.2.0/24。",
                                   "{value} in {field} is not an IPv4 prefix; write it like "
                                   "192.168.2.0/24."};
inline constexpr Phrase kHostBitsSet{
    "{field}中的{value}主机位不为0，应写成网段地址，如192.168.2.0/24。",
    "{value} in {field} has host bits set; write the network address, like 192.168.2.0/24."};
inline constexpr Phrase kNoPrefix{
    "{field}不能为空，请填写一个或多个IPv4网段，如192.168.2.0/24。",
    "{field} is empty; enter one or more IPv4 prefixes, like 192.168.2.0/24."};
inline constexpr Phrase kEmptyName{"{field}不能为空。", "{field} must not be empty."};
inline constexpr Phrase kControlCharacter{"{field}不能含有控制字符。",
                                          "{field} must not contain control characters."};
inline constexpr Phrase kCountMismatch{"{field}的行数必须与{lines}相同。",
                                       "{field} must have one row for each of the {lines}."};
inline constexpr Phrase kBadWeight{
    "{field}中的权重{value}必须是{min}到{max}之间的整数，或0表示备用线路。",
    "Weight {value} in {field} must be a whole number from {min} to {max}, or 0 for a backup "
    "line."};
inline constexpr Phrase kNotForThisVersion{
    "3.x脚本的所有线路共用一个账号，不支持每条线路的账号和权重。",
    "A 3.x script uses one account for all lines: no per-line accounts or weights."};

inline constexpr Phrase kReservedRange{
    "{field}中的{value}与保留地址段（0.0.0.0/8、127.0.0.0/8、224.0.0.0/4或240.0.0.0/4）重叠，"
    "不能作为内网或直连网段。",
    "{value} in {field} overlaps a reserved range (0.0.0.0/8, 127.0.0.0/8, 224.0.0.0/4 or "
    "240.0.0.0/4), which is never a LAN or an internal network."};
inline constexpr Phrase kSameInterface{
    "{field}中有两条线路使用同一个接口{value}，每条线路须有自己的外网接口。",
    "Two lines in {field} use the interface {value}; give each line its own WAN interface."};
inline constexpr Phrase kSameName{
    "{field}中有两条线路的PPPoE名称都是{value}，每条线路须有自己的名称。",
    "Two lines in {field} have the PPPoE name {value}; give each line its own name."};
inline constexpr Phrase kNameIsInterface{
    "{field}中的PPPoE名称{value}与一条线路的外网接口同名，请另取一个名称。",
    "The PPPoE name {value} in {field} is also a WAN interface's name; give it a name of its "
    "own."};
inline constexpr Phrase kNotAHost{"{field}中的{value}不是IPv4地址，应写成如1.1.1.1。",
                                  "{value} in {field} is not an IPv4 address such as 1.1.1.1."};
inline constexpr Phrase kProbeMissing{
    "{field}为空：有一条线路填了探测地址，每条线路就都要有自己的探测地址。",
    "{field} is empty: every line needs a probe once one has."};
inline constexpr Phrase kNotPublicHost{
    "{field}中的{value}不是公网地址，探测主机须是能ping通的公网主机。",
    "{value} in {field} is not a public address; a probe must be a public host that answers ping."};
inline constexpr Phrase kProbeIsInternal{
    "{field}中的{value}属于局域网或直连网段，不会经线路发出。",
    "{value} in {field} is in the LAN or a direct destination, so it is never sent out a line."};
inline constexpr Phrase kSameProbe{
    "{field}中的{value}重复，每条线路须有各自的探测主机。",
    "{value} in {field} is given twice; each line needs a probe host of its own."};

// A script was written for a line its provider will refuse. {line} is its
// number, {login} the placeholder login.
inline constexpr Phrase kPlaceholderLogin{
    "警告：线路{line}的PPPoE账号仍是占位的{login}"
    "，运营商会拒绝它，请在“线路账号…”中填入该线路自己的账号和密码",
    "warning: line {line}: the PPPoE login is still the placeholder {login}; the provider will "
    "refuse it until you give the line's own in Accounts…"};
inline constexpr Phrase kProbeIsResolver{
    "警告：线路{line}的探测主机{probe}"
    "是公共DNS服务器；它的主机路由使局域网和路由器发往它的查询都只走线路{"
    "line}，该线路运营商故障时这些查询得不到应答。请选一台没有设备用作DNS的主机",
    "warning: line {line}: the probe {probe} is a public DNS resolver; its host route takes every "
    "query to it, from the LAN and the router, by line {line} alone, so while that line's "
    "provider is dead they go unanswered; give a probe that no device uses as its resolver"};
inline constexpr Phrase kEmptyPassword{
    "警告：线路{line}的PPPoE密码为空，运营商会拒绝它，请在“线路账号…”中填入密码",
    "warning: line {line}: the PPPoE password is empty; the provider will refuse it until you "
    "give it in Accounts…"};

// Reading a router's export. {file} is the file's name in quotes, {why} the
// reader's refusal in the window's language, {version} the export's RouterOS version.
inline constexpr Phrase kExportTitle{"读取路由器配置", "Read router export"};
inline constexpr Phrase kExportFiles{"RouterOS导出文件", "RouterOS exports"};
inline constexpr Phrase kAllFiles{"所有文件", "All files"};
inline constexpr Phrase kExportRefused{"无法读取{file}：{why}", "{file} was not read: {why}"};
inline constexpr Phrase kExportRead{"已读取{file}（RouterOS {version}）",
                                    "Read {file} (RouterOS {version})"};
inline constexpr Phrase kExportReadNoVersion{"已读取{file}（未注明RouterOS版本）",
                                             "Read {file} (no RouterOS version named)"};
inline constexpr Phrase kExportTruncated{
    "警告：文件在一条命令中途结束，只读取了完整的部分",
    "warning: the file ends inside a command; only the whole commands were read"};
// Why a file is not read, by the reader's refusal; {how} says how to make an
// export.
inline constexpr Phrase kHowToExport{"；请在路由器上运行 /export file=router，再读取router.rsc",
                                     "; on the router run /export file=router and read "
                                     "router.rsc"};
inline constexpr Phrase kRefusedTooLarge{"文件超过64 MiB，比任何导出文件都大{how}",
                                         "the file is larger than 64 MiB, more than an export "
                                         "can be{how}"};
inline constexpr Phrase kRefusedEmpty{"文件是空的{how}", "the file is empty{how}"};
inline constexpr Phrase kRefusedBackup{"这是二进制的.backup备份文件，不是导出文件{how}",
                                       "this is a binary .backup file, not an export{how}"};
inline constexpr Phrase kRefusedTooManyItems{
    "文件的某个菜单中的项比任何路由器的导出文件都多{how}",
    "one menu of the file holds more items than a router's export has{how}"};
inline constexpr Phrase kRefusedBinary{"这是二进制文件，不是RouterOS导出文件{how}",
                                       "this is a binary file, not a RouterOS export{how}"};
inline constexpr Phrase kRefusedNotExport{
    "这不是RouterOS导出文件：导出文件在注释之后以/ip address这样的菜单行开始{how}",
    "this is not a RouterOS export: an export starts, after its comments, with a menu line "
    "such as /ip address{how}"};
inline constexpr Phrase kRefusedTolvaneScript{
    "这是Tolvane生成的脚本，不是路由器的导出文件{how}",
    "this is a script Tolvane wrote, not the router's export{how}"};
inline constexpr Phrase kRefusedDirectory{"这是文件夹，不是文件；请选择其中的.rsc文件",
                                          "this is a folder, not a file; choose the .rsc file "
                                          "in it"};
inline constexpr Phrase kRefusedDevice{"这是设备，不是文件；请先把导出内容保存为文件",
                                       "this is a device, not a file; save the export to a "
                                       "file first"};
inline constexpr Phrase kRefusedCannotOpen{"无法打开该文件（不存在或没有权限）",
                                           "the file cannot be opened (it is gone or not "
                                           "yours to read)"};
inline constexpr Phrase kRefusedCannotRead{"读取该文件时出错", "the file cannot be read"};

// The findings list's details: every line whole, with what to do.
inline constexpr Phrase kFindingsTitle{"检查结果", "Findings"};
inline constexpr Phrase kNoFindings{"还没有读取路由器配置，也没有生成脚本。",
                                    "No router export read and no script made yet."};

// The shown script no longer follows from the values.
inline constexpr Phrase kStaleLine{"提示：数值已改动，上面的脚本已过期，请重新生成",
                                   "note: the values changed; the script above is out of date, "
                                   "generate it again"};
inline constexpr Phrase kCopyTitle{"复制脚本", "Copy script"};
inline constexpr Phrase kCopyStale{
    "没有复制：输出框中的脚本是用改动之前的数值生成的，已过期。请点“{generate}”重新生成后再复制。",
    "Nothing was copied: the script shown was made from the values before they changed and is "
    "out of date. Press {generate} again, then copy."};

// A kept uplink of the export is given as a line's interface or name.
inline constexpr Phrase kUplinkIsLine{
    "{value}是路由器自己的上行接口（导出文件中它添加默认路由），不能同时作为线路；"
    "请在{field}中另选一个接口。",
    "{value} is the router's own uplink (it adds a default route in the export), so it "
    "cannot be a line as well; choose another interface in {field}."};

// A line's kind, port or gateway the script refuses.
inline constexpr Phrase kUnknownKind{"{field}中的{value}不是线路类型。",
                                     "{value} in {field} is no kind of line."};
inline constexpr Phrase kMissingArgument{
    "{field}不能为空：已有接口的线路填接口名，新建PPPoE和DHCP线路填端口，静态线路填端口和网关。",
    "{field} must not be empty: an existing line needs its interface, a new PPPoE or DHCP "
    "line its port, a static line its port and gateway."};
inline constexpr Phrase kNotAGateway{"{field}中的{value}不是网关的主机地址（如198.51.100.1）。",
                                     "{value} in {field} is not a gateway's host address such "
                                     "as 198.51.100.1."};
// A session after a port's first that dials with the port's one MAC.
inline constexpr Phrase kSharedMac{
    "警告：线路{line}与{port}上的其它会话共用该端口的MAC地址拨号，运营商须允许同一MAC拨多个会话",
    "warning: line {line} dials on {port} with the MAC of the port's other sessions; the provider "
    "must accept several sessions from one MAC"};
inline constexpr Phrase kTooManySessions{
    "{field}中有超过{max}条线路在{value}上拨号；一个端口最多{max}个会话，请分到更多端口上。",
    "More than {max} lines in {field} dial on {value}; a port takes at most {max} sessions, so "
    "spread them over more ports."};
inline constexpr Phrase kNotASharedPort{
    "{value}上没有两条线路新建PPPoE客户端，无需共用一个MAC。",
    "No two lines dial new PPPoE clients on {value}, so it has no sessions to share one MAC."};
inline constexpr Phrase kUplinksAndWans{
    "{field}与各线路的外网接口不能同时给出。",
    "{field} cannot be given together with the lines' WAN interfaces."};
inline constexpr Phrase kNoWeightedLine{
    "{field}全为0（备用）：备用线路在有权重的线路都断开时才接管，请至少给一条线路大于0的权重。",
    "{field} is 0 (backup) on every line: a backup line takes over only when the weighted lines "
    "are down, so give at least one line a weight above 0."};

inline constexpr Phrase kProbeIsGateway{
    "{field}中的{value}是一条线路的网关，探测主机须是网关之外的公网主机。",
    "{value} in {field} is a line's gateway; a probe is a public host beyond the gateways."};
inline constexpr Phrase kDistancePastRange{
    "线路在主路由表中的默认路由距离将到达{value}"
    "，超出RouterOS的0到255；请降低路由器自有默认路由的距离，或减少线路。",
    "The lines' default routes in the main table would reach distance {value}, past RouterOS's "
    "0 to 255; lower the distance of the router's own default routes, or balance fewer lines."};

inline constexpr Phrase kExportClashTitle{"与路由器配置冲突", "Clash with the router"};
inline constexpr Phrase kExportClash{"路由器配置中有以下错误，未生成脚本：\r\n{errors}",
                                     "The router's export shows these errors; no script was "
                                     "made:\r\n{errors}"};

} // namespace text

// `pattern` with each {name} replaced by its value; other braces stay.
std::string Fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string>> values);

std::string WindowCaption();
std::string AboutTitle();
// Six lines joined by CR LF, the last without one.
std::string AboutText();
std::string HomePage();
// The line accounts dialog's title, and the field named in its errors.
std::string AccountsTitle();
// The dialog's settings for every line: the box that unmasks the passwords,
// the box that puts the lines in the WAN interface list (the field beside it
// holds the list's name), and the destinations that are never balanced.
std::string ShowPasswordsText();
std::string WanListText();
std::string DirectText();
std::string OneMacText();
std::string AddSessionsText();
std::string AddSessionsButtonText();
// The buttons that close a dialog keeping or dropping what was typed.
std::string OkText();
std::string CancelText();

// The details box's button that copies the commands it suggests.
std::string CopyCommandText();

// Reading a router's export: the file dialog's title and file types, the box
// that says why a file was not read, the first line of the findings list,
// and the box that refuses a script over an error in the findings.
std::string ExportTitle();
std::string ExportFilesText();
std::string AllFilesText();
std::string ExportRefused(const std::string& file, router::Refusal why);
std::string ExportRead(const std::string& file, const std::string& version);
std::string ExportTruncated();
std::string ExportClashTitle();
// `errors`: the findings' lines, joined by CR LF.
std::string ExportClash(const std::string& errors);

} // namespace tolvane::form

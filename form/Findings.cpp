#include "form/Findings.h"

#include "form/Accounts.h"
#include "form/ControlTable.h"
#include "form/Language.h"
#include "form/Texts.h"
#include "text/Shown.h"

#include <algorithm>

namespace tolvane::form {
namespace {

using router::FillChoice;
using router::FillField;
using router::FillReason;
using router::Finding;
using router::FindingCode;
using router::Severity;

std::string SeverityText(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return "错误";
    case Severity::Warning:
        return "警告";
    case Severity::Note:
        return "提示";
    }
    return "提示";
}

using tolvane::text::Quoted;

std::string FindingText(const Finding& f) {
    // Numbers and words this program writes; q() quotes what the export holds.
    const auto v = [&](std::string_view name) { return std::string(f.Value(name)); };
    const auto q = [&](std::string_view name) { return Quoted(f.Value(name)); };
    switch (f.code) {
    case FindingCode::AlreadyApplied:
        return "路由器上已有" + v("count") + "项标记为“tolvane: ”的配置（第一项在" +
               tolvane::text::ForTerminal(f.Value("menu")) + "，注释" + q("comment") +
               "，导出文件第" + v("line") + "行），请先运行撤销脚本";
    case FindingCode::NameTaken:
        if (f.Value("what") == "interface") {
            return "脚本要添加的PPPoE客户端" + q("name") + "与路由器上已有的接口同名（" +
                   q("existing") + "）";
        }
        if (f.Value("what") == "virtual-interface") {
            return "脚本要为会话自己的MAC添加的虚拟接口" + q("name") +
                   "与路由器上已有的接口同名（" + q("existing") + "）";
        }
        if (f.Value("what") == "routing-table") {
            return "脚本要添加的路由表" + q("name") + "已经存在";
        }
        if (f.Value("what") == "address-list") {
            return "脚本要填写的地址列表" + q("name") + "在路由器上已有" + v("entries") + "条";
        }
        return "脚本要把" + q("name") + "加入接口列表" + q("list") + "，但它已在其中";
    case FindingCode::WanBusy:
        return "线路" + v("line") + "拨号用的" + q("interface") + "上已有PPPoE客户端" +
               q("client") +
               "；要按原样平衡该客户端并保持其会话，请把这条线路的类型设为“已有接口”，接口填" +
               q("client") + "，不再新建客户端；否则请先删除或禁用该客户端";
    case FindingCode::UnknownUplink:
        return "线路" + v("line") + "要直接使用接口" + q("interface") +
               "，但导出文件中没有这个接口；脚本在路由器上的检查会因此停止";
    case FindingCode::BridgePort:
        return "线路" + v("line") + "的外网接口" + q("interface") + "是网桥" + q("bridge") +
               "的端口，PPPoE客户端无法在其上拨号，请先把它移出网桥";
    case FindingCode::UnknownInterface:
        return "导出文件中没有线路" + v("line") + "的外网接口" + q("interface") +
               "；未改动过的端口不会出现在导出文件中，请确认它存在（若不存在，脚本在路由器上的检查"
               "会停止运行）";
    case FindingCode::LanMismatch:
        return f.Value("side") == "request"
                   ? "内网IP段" + q("prefix") + "不是路由器上任何地址的网段"
                   : "路由器的内网网段" + q("prefix") + "不在内网IP段中，它的流量不会被负载均衡";
    case FindingCode::DefaultRoute: {
        std::string source;
        if (f.Value("source") == "dhcp-client") {
            source = q("name") + "上的DHCP客户端";
        } else if (f.Value("source") == "route") {
            source = "经由" + q("name") + "的静态路由";
        } else {
            source = "PPPoE客户端" + q("name");
        }
        return source + "在main路由表中添加了距离为" + v("distance") +
               "的默认路由，会与各线路的默认路由竞争";
    }
    case FindingCode::ConnectionMarks:
        return "mangle规则" + v("position") + "（chain=" + q("chain") +
               " action=mark-connection new-connection-mark=" + q("mark") +
               "）给线路也要标记的流量打连接标记；一个连接只有一个标记，它会覆盖线路的标记，"
               "连接将落到主路由表";
    case FindingCode::MangleFirst:
        return "mangle规则" + v("position") + "（chain=" + q("chain") + " action=" + q("action") +
               (f.Value("mark").empty() ? "" : " mark=" + q("mark")) +
               (f.Value("passthrough") == "no" ? " passthrough=no" : "") +
               "）排在脚本的规则之前，会先截走内网的流量";
    case FindingCode::NoWanList:
        return "路由器上没有接口列表" + q("list") + "，请先创建它或为线路选择其他列表";
    case FindingCode::Version:
        return "脚本适用于RouterOS " + v("chosen") + ".x，但导出文件来自RouterOS " + q("export");
    case FindingCode::FastTrack:
        return "FastTrack已开启（filter规则" + v("position") + "，chain=" + q("chain") +
               "）；脚本会在它之前加一条规则，使带有线路标记的连接不被FastTrack，原规则保持不变";
    case FindingCode::InvalidRequest:
        // The generator's own line, escaped by it already.
        return std::string(f.Value("message"));
    case FindingCode::Ipsec: {
        const std::string policies = "路由器上有" + v("policies") + "条IPsec策略";
        if (f.Value("masquerade") == "nats") {
            return "接口列表" + q("list") + "上的伪装规则没有ipsec-policy=out,none" +
                   (f.Value("policies") == "0"
                        ? std::string("；路由器上没有IPsec策略，目前没有影响，各线路的伪装规则也不"
                                      "会改动IPsec流量")
                        : "；" + policies + "，线路加入" + q("list") +
                              "后，这条规则会先于各线路的伪装规则把隧道的流量做NAT，隧道将中断；请"
                              "给它加上ipsec-policy=out,none");
        }
        return policies + "；各线路的伪装规则不改动它们的流量（ipsec-policy=out,none）" +
               (f.Value("masquerade") == "leaves" ? "，与接口列表" + q("list") + "上的伪装规则一致"
                                                  : std::string());
    }
    case FindingCode::ProbeIsDns:
        if (f.Value("source") == "lan") {
            return "线路" + v("line") + "的探测主机" + q("probe") +
                   "是路由器的DHCP服务器分配给局域网的DNS服务器（/ip dhcp-server network "
                   "dns-server）：它的主机路由使局域网只经线路" +
                   v("line") + "查询它，该线路断开时查询就会失败；请另选探测主机或DNS服务器";
        }
        return "线路" + v("line") + "的探测主机" + q("probe") +
               "是路由器的DNS服务器之一（/ip dns servers）：它的主机路由使路由器只经线路" +
               v("line") + "查询它，该线路断开时查询就会失败；请另选探测主机或DNS服务器";
    case FindingCode::ProbeRoute:
        return "线路" + v("line") + "的探测主机" + q("probe") + "已有路由（路由表" + q("table") +
               "，导出文件第" + v("at") + "行），脚本的检查会因此停止；请删除该路由或换一个主机";
    case FindingCode::ExportError:
        return "导出文件未能导出" + q("section") + "（第" + v("line") +
               "行，#error exporting），其中的配置缺失";
    case FindingCode::NotChecked:
        return "无法进行" + v("check") + "检查：它要读取" + q("section") +
               "，而导出文件未能导出该部分（第" + v("line") + "行）";
    case FindingCode::OwnPolicyRouting:
        return "mangle规则" + v("position") + "按路由标记" + q("mark") + "（其路由表中有" +
               v("routes") + "条路由）转发内网流量" +
               (f.Value("side") == "dst"   ? "（目标为地址列表" + q("list") + "）"
                : f.Value("side") == "src" ? "（来源为地址列表" + q("list") + "）"
                                           : std::string()) +
               "：这部分流量由路由器自己的策略路由决定，排在脚本之前，线路断开时不会切换";
    case FindingCode::NoMacvlan:
        return "线路" + v("line") + "在" + q("port") +
               "上的虚拟接口（/interface macvlan，各有自己的MAC地址）上拨号，RouterOS从7.12起才有；"
               "导出文件来自" +
               q("export") + "，它会拒绝整个脚本：请升级路由器，或在“" +
               TextOf(*FindControl(Control::Accounts)) + "”的“" + OneMacText() + "”中填入" +
               q("port") + "，让这些会话共用端口的MAC";
    case FindingCode::SteerClash:
        return "mangle规则" + v("position") + "（action=" + q("action") +
               (f.Value("mark").empty() ? "" : " mark=" + q("mark")) +
               "）在脚本的指定线路规则之前标记内网的新连接，而这些规则只处理未标记的连接：被它标记"
               "的"
               "连接不会按指定线路走";
    }
    return {};
}

std::string FieldText(const FillChoice& choice) {
    const std::string line = "线路" + std::to_string(choice.line) + "的";
    switch (choice.field) {
    case FillField::Version:
        return "RouterOS版本";
    case FillField::Lan:
        return "内网IP段";
    case FillField::WanList:
        return "WAN接口列表";
    case FillField::WanInterface:
        return choice.line > 0 ? line + "外网接口" : "外网接口";
    case FillField::PppoeUser:
        return line + "PPPoE用户名";
    case FillField::KeepUplink:
        return "保留的上行接口";
    case FillField::DistanceBase:
        return "线路默认路由的距离";
    case FillField::Uplink:
        return choice.line > 0 ? line + "上行" : "上行";
    }
    return {};
}

// A value as a RouterOS string, to be pasted into the router's terminal.
std::string Arg(std::string_view value) {
    return "\"" + EscapeValue(value, "\"") + "\"";
}

std::string Joined(const std::vector<std::string>& values, std::string_view separator) {
    std::string text;
    for (const std::string& value : values) {
        text += (text.empty() ? "" : std::string(separator)) + value;
    }
    return text;
}

std::string Label(Control control) {
    return TextOf(*FindControl(control));
}

std::string Column(std::string_view name) {
    for (const AccountColumn& column : AccountColumns()) {
        if (name == column.name) {
            return Say(column.heading);
        }
    }
    return std::string(name);
}

bool IsPlaceholder(const Finding& f, const FindingContext& context) {
    return f.code == FindingCode::UnknownInterface &&
           std::find(context.placeholders.begin(), context.placeholders.end(),
                     f.Value("interface")) != context.placeholders.end();
}

// Severity and code as tolvane-script prints them, in the window's language.
std::string Tag(Severity severity, FindingCode code) {
    const bool english = CurrentLanguage() == Language::English;
    return (english ? std::string(router::SeverityName(severity)) : SeverityText(severity)) + "[" +
           std::string(router::CodeName(code)) + (english ? "]: " : "]：");
}

// The list's line after the tag: what the finding is about.
std::string Subject(const Finding& f, bool placeholder) {
    const auto q = [&](std::string_view name) { return Quoted(f.Value(name)); };
    const auto v = [&](std::string_view name) { return std::string(f.Value(name)); };
    const auto say = [&](Phrase phrase) {
        return Fill(Say(phrase), {{"line", v("line")},
                                  {"interface", q("interface")},
                                  {"name", q("name")},
                                  {"count", v("count")},
                                  {"prefix", q("prefix")},
                                  {"distance", v("distance")},
                                  {"position", v("position")},
                                  {"list", q("list")},
                                  {"chosen", v("chosen")},
                                  {"export", q("export")},
                                  {"policies", v("policies")},
                                  {"probe", q("probe")},
                                  {"section", q("section")},
                                  {"check", v("check")}});
    };
    switch (f.code) {
    case FindingCode::AlreadyApplied:
        return say({"路由器上已有{count}项Tolvane脚本的配置", "the router already has {count} "
                                                              "item(s) of a Tolvane script"});
    case FindingCode::NameTaken:
        return say({"{name}在路由器上已存在", "{name} exists on the router already"});
    case FindingCode::WanBusy:
        return say({"线路{line}的{interface}上已有PPPoE客户端",
                    "line {line}: {interface} already carries a PPPoE client"});
    case FindingCode::UnknownUplink:
        return say({"导出文件中没有线路{line}按原样使用的接口{interface}",
                    "line {line}: {interface}, used as it is, is not in the export"});
    case FindingCode::BridgePort:
        return say(
            {"线路{line}的{interface}是网桥端口", "line {line}: {interface} is a bridge port"});
    case FindingCode::UnknownInterface:
        return placeholder ? say({"线路{line}的外网接口{interface}是占位名，请换成实际端口",
                                  "line {line}: {interface} is a placeholder; give the real port"})
                           : say({"导出文件中没有线路{line}的{interface}",
                                  "line {line}: {interface} is not in the export"});
    case FindingCode::LanMismatch:
        return f.Value("side") == "request"
                   ? say({"内网IP段{prefix}不是路由器上的网段",
                          "LAN {prefix} is no network of the router"})
                   : say({"路由器的内网{prefix}不在内网IP段中",
                          "the router's LAN {prefix} is not in the LAN field"});
    case FindingCode::DefaultRoute:
        return say({"{name}有距离为{distance}的默认路由",
                    "{name} adds a default route at distance {distance}"});
    case FindingCode::ConnectionMarks:
        return say({"mangle规则{position}会覆盖线路的连接标记",
                    "mangle rule {position} overwrites the lines' connection marks"});
    case FindingCode::MangleFirst:
        return say({"mangle规则{position}排在脚本的规则之前",
                    "mangle rule {position} comes before the script's"});
    case FindingCode::NoWanList:
        return say({"路由器上没有接口列表{list}", "no interface list {list} on the router"});
    case FindingCode::Version:
        return say({"脚本适用于{chosen}.x，导出文件来自{export}",
                    "script for {chosen}.x, export from {export}"});
    case FindingCode::FastTrack:
        return say({"FastTrack已开启，脚本已处理", "FastTrack is on; the script allows for it"});
    case FindingCode::InvalidRequest:
        return v("message");
    case FindingCode::Ipsec:
        return say({"路由器上有{policies}条IPsec策略", "the router has {policies} IPsec "
                                                       "policies"});
    case FindingCode::ProbeIsDns:
        return say({"线路{line}的探测主机{probe}是DNS服务器",
                    "line {line}: probe {probe} is a DNS server"});
    case FindingCode::ProbeRoute:
        return say({"线路{line}的探测主机{probe}已有路由",
                    "line {line}: probe {probe} already has a route"});
    case FindingCode::ExportError:
        return say({"导出文件缺少{section}", "the export lacks {section}"});
    case FindingCode::NotChecked:
        return say({"未能进行{check}检查", "{check} not checked"});
    case FindingCode::OwnPolicyRouting:
        return say(
            {"mangle规则{position}自行按{mark}路由", "mangle rule {position} routes by {mark}"});
    case FindingCode::NoMacvlan:
        return say(
            {"线路{line}需要RouterOS 7.12的macvlan", "line {line} needs RouterOS 7.12's macvlan"});
    case FindingCode::SteerClash:
        return say({"mangle规则{position}先于指定线路规则标记连接",
                    "mangle rule {position} marks connections before the steering rules"});
    }
    return {};
}

// What to do about a finding; empty when nothing is to be done. The router
// command it names, if any, goes to `command` when given.
std::string Fix(const Finding& f, const FindingContext& context, bool placeholder,
                std::string* command = nullptr) {
    const auto v = [&](std::string_view name) { return std::string(f.Value(name)); };
    const auto a = [&](std::string_view name) { return Arg(f.Value(name)); };
    const std::string accounts = Label(Control::Accounts);
    const auto say = [&](Phrase phrase, std::string given = {}) {
        if (command != nullptr && given.starts_with('/')) {
            *command = given;
        }
        return Fill(Say(phrase),
                    {{"line", v("line")},
                     {"interface", Quoted(f.Value("interface"))},
                     {"command", std::move(given)},
                     {"accounts", accounts},
                     {"wanColumn", Column("wan")},
                     {"kindColumn", Column("kind")},
                     {"existing", Say(LineKinds()[LineKindIndex(UplinkKind::Existing)].name)},
                     {"client", Quoted(f.Value("client"))},
                     {"probeColumn", Column("probe")},
                     {"wanPrefix", Label(Control::WanPrefixLabel)},
                     {"pppoePrefix", Label(Control::PppoePrefixLabel)},
                     {"lanField", Label(Control::LanLabel)},
                     {"versionField", Label(Control::VersionLabel)},
                     {"undo", Label(Control::Undo)},
                     {"joinList", WanListText()},
                     {"major", v("export").substr(0, v("export").find('.'))}});
    };
    switch (f.code) {
    case FindingCode::AlreadyApplied:
        return say({"用与上次相同的值点“{undo}”，把撤销脚本粘贴到路由器上运行，再粘贴这个脚本。",
                    "press {undo} with the values of the earlier script, paste the undo script "
                    "into the router's terminal, then paste this one."});
    case FindingCode::NameTaken: {
        const std::string what = v("what");
        if (what == "interface") {
            return say({"改动{pppoePrefix}，使各线路的PPPoE客户端另有名称。",
                        "change {pppoePrefix} so that the lines' PPPoE clients get other "
                        "names."});
        }
        if (what == "virtual-interface") {
            return say({"在路由器上改名或删除它，或让该端口的会话共用一个MAC：{command}",
                        "rename or remove it on the router, or let that port's sessions share "
                        "one MAC: {command}"},
                       "/interface print where name=" + a("name"));
        }
        if (what == "routing-table") {
            return say({"若它是以前的脚本留下的，先运行那个脚本的撤销脚本；否则改动{pppoePrefix}"
                        "。在路由器上查看：{command}",
                        "if an earlier script left it, run that script's undo script first; "
                        "otherwise change {pppoePrefix}. To see it on the router: {command}"},
                       "/routing table print where name=" + a("name"));
        }
        if (what == "address-list") {
            return say({"若这些条目是以前的脚本留下的，先运行撤销脚本，或在路由器上删除：{command}",
                        "if an earlier script left those entries, run its undo script, or "
                        "remove them on the router: {command}"},
                       "/ip firewall address-list remove [find list=" + a("name") + "]");
        }
        return say({"在路由器上删除该成员项，或在“{accounts}”中取消“{joinList}”：{command}",
                    "remove that member on the router, or clear {joinList} in {accounts}: "
                    "{command}"},
                   "/interface list member remove [find interface=" + a("name") +
                       " list=" + a("list") + "]");
    }
    case FindingCode::WanBusy:
        return say(
            {"在“{accounts}”中把线路{line}的{kindColumn}设为“{existing}”，{wanColumn}填{client}，"
             "按原样使用该客户端并保持其会话；或在路由器上禁用该客户端：{command}。",
             "in {accounts}, set line {line}'s {kindColumn} to {existing} with {client} as its "
             "{wanColumn}, to use that client as it is and keep its session; or disable that "
             "client on the router: {command}."},
            "/interface pppoe-client disable [find name=" + a("client") + "]");
    case FindingCode::BridgePort:
        return say({"把它移出网桥：{command}；或在“{accounts}”中为线路{line}另选{wanColumn}。",
                    "take it out of the bridge: {command}; or give line {line} another "
                    "{wanColumn} in {accounts}."},
                   "/interface bridge port remove [find interface=" + a("interface") + "]");
    case FindingCode::UnknownInterface:
        if (placeholder) {
            return say({"{interface}是窗口的占位名。在“{accounts}”的{wanColumn}中填入线路{line}"
                        "实际使用的端口（如ether1），或改动{wanPrefix}。",
                        "{interface} is the window's placeholder. Give line {line}'s real port "
                        "(such as ether1) as its {wanColumn} in {accounts}, or change "
                        "{wanPrefix}."});
        }
        return say({"在路由器上确认它存在：{command}；若不存在，在“{accounts}”中为线路{line}"
                    "另选{wanColumn}。",
                    "check that it exists on the router: {command}; if not, give line {line} "
                    "another {wanColumn} in {accounts}."},
                   "/interface print where name=" + a("interface"));
    case FindingCode::UnknownUplink:
        return say({"在路由器上确认它存在：{command}；若不存在，为线路{line}另选一个已有接口。",
                    "check that it exists on the router: {command}; if not, give line {line} "
                    "another existing interface."},
                   "/interface print where name=" + a("interface"));
    case FindingCode::LanMismatch: {
        std::vector<std::string> lan;
        if (f.Value("side") == "request") {
            lan = context.routerLan;
        } else {
            lan.push_back(context.lan);
            lan.push_back(v("prefix"));
        }
        if (lan.empty()) {
            return say({"把{lanField}设为路由器内网地址的网段（/ip address print）。",
                        "set {lanField} to the networks of the router's LAN addresses (/ip "
                        "address print)."});
        }
        return say({"把{lanField}设为{command}。", "set {lanField} to {command}."},
                   Joined(lan, ","));
    }
    case FindingCode::DefaultRoute: {
        std::string command;
        if (f.Value("source") == "dhcp-client") {
            command = "/ip dhcp-client set [find interface=" + a("name") + "] add-default-route=no";
        } else if (f.Value("source") == "route") {
            command = "/ip route disable [find dst-address=0.0.0.0/0 gateway=" + a("name") + "]";
        } else {
            command =
                "/interface pppoe-client set [find name=" + a("name") + "] add-default-route=no";
        }
        return say({"若它不该再承载流量，在路由器上运行：{command}",
                    "if it should carry no traffic any more, run on the router: {command}"},
                   command);
    }
    case FindingCode::ConnectionMarks:
        return say(
            {"队列请改用包标记（action=mark-packet），或给这条规则加上connection-mark=no-mark：{"
             "command}",
             "mark packets for your queues instead (action=mark-packet), or add "
             "connection-mark=no-mark to that rule: {command}"},
            "/ip firewall mangle print where action=mark-connection");
    case FindingCode::MangleFirst:
        return say({"在路由器上查看（{command}），把这条规则禁用或移到脚本的规则之后。",
                    "look at it on the router ({command}) and disable it or move it after the "
                    "script's rules."},
                   "/ip firewall mangle print");
    case FindingCode::NoWanList:
        return say({"在路由器上创建它：{command}；或在“{accounts}”中取消“{joinList}”。",
                    "create it on the router: {command}; or clear {joinList} in {accounts}."},
                   "/interface list add name=" + a("list"));
    case FindingCode::Version:
        if (v("export").empty()) {
            return {};
        }
        return say({"把{versionField}改为{major}.x。", "choose {major}.x as {versionField}."});
    case FindingCode::FastTrack:
    case FindingCode::InvalidRequest:
    case FindingCode::ExportError:
    case FindingCode::NotChecked:
    case FindingCode::NoMacvlan:
        break;
    case FindingCode::OwnPolicyRouting:
        return say({"若要让脚本按线路转发并在断线时切换，把这些地址交给指定线路规则（--steer "
                    "线路:@文件），再禁用这条规则：{command}",
                    "to have the script steer it with failover, give the addresses to a steering "
                    "rule (--steer LINE:@FILE) and disable this rule: {command}"},
                   "/ip firewall mangle disable [find new-routing-mark=" + a("mark") + "]");
    case FindingCode::SteerClash:
        return say(
            {"在路由器上查看（{command}），把这条规则禁用、移到脚本的规则之后，或缩小它的范围。",
             "look at it on the router ({command}) and disable it, move it after the "
             "script's rules, or narrow it to leave the steered traffic alone."},
            "/ip firewall mangle print");
    case FindingCode::Ipsec:
        if (f.Value("masquerade") != "nats" || f.Value("policies") == "0") {
            return {};
        }
        return say({"在路由器上运行：{command}", "run on the router: {command}"},
                   "/ip firewall nat set [find action=masquerade out-interface-list=" + a("list") +
                       "] ipsec-policy=out,none");
    case FindingCode::ProbeIsDns:
        return say({"在“{accounts}”的{probeColumn}中为线路{line}另选一个主机。",
                    "give line {line} another {probeColumn} in {accounts}."});
    case FindingCode::ProbeRoute:
        return say({"删除该路由：{command}；或在“{accounts}”的{probeColumn}中另选一个主机。",
                    "remove that route: {command}; or give another {probeColumn} in "
                    "{accounts}."},
                   "/ip route remove [find dst-address=" + a("probe") + "]");
    }
    if (f.code == FindingCode::ExportError || f.code == FindingCode::NotChecked) {
        return say({"在路由器上重新导出（{command}）后再读取。",
                    "export again on the router ({command}) and read the new file."},
                   "/export file=router");
    }
    return {};
}

} // namespace

std::string FindingLine(const Finding& finding, const FindingContext& context) {
    const bool placeholder = IsPlaceholder(finding, context);
    return Tag(placeholder ? Severity::Note : finding.severity, finding.code) +
           Subject(finding, placeholder);
}

std::string FindingDetails(const Finding& finding, const FindingContext& context) {
    const bool placeholder = IsPlaceholder(finding, context);
    std::string details = placeholder ? FindingLine(finding, context) : DescribeFinding(finding);
    if (finding.alike > 0) {
        details += Fill(Say({"（另有{count}项同类）", " ({count} more like it)"}),
                        {{"count", std::to_string(finding.alike)}});
    }
    const std::string fix = Fix(finding, context, placeholder);
    if (!fix.empty()) {
        details += "\r\n" + Fill(Say({"怎么做：{fix}", "What to do: {fix}"}), {{"fix", fix}});
    }
    return details;
}

std::string FindingCommand(const Finding& finding, const FindingContext& context) {
    std::string command;
    Fix(finding, context, IsPlaceholder(finding, context), &command);
    return command;
}

std::string FillChoiceDetails(const FillChoice& choice) {
    std::string details = DescribeFillChoice(choice);
    if (choice.reason == FillReason::TooFewWanCandidates) {
        const std::size_t offered =
            choice.value.empty() ? 0
                                 : static_cast<std::size_t>(
                                       std::count(choice.value.begin(), choice.value.end(), ',')) +
                                       1;
        const std::string lines = Label(Control::LineCountLabel);
        details +=
            "\r\n" +
            (offered == 0
                 ? Fill(Say({"怎么做：在“{accounts}”中为每条线路填入{wanColumn}。",
                             "What to do: give each line its {wanColumn} in "
                             "{accounts}."}),
                        {{"accounts", Label(Control::Accounts)}, {"wanColumn", Column("wan")}})
                 : Fill(Say({"怎么做：把{lines}改为{count}，或在“{accounts}”中为其余线路填入{"
                             "wanColumn}。",
                             "What to do: set {lines} to {count}, or give the "
                             "other lines their {wanColumn} in {accounts}."}),
                        {{"lines", lines},
                         {"count", std::to_string(offered)},
                         {"accounts", Label(Control::Accounts)},
                         {"wanColumn", Column("wan")}}));
    }
    return details;
}

std::string DescribeFinding(const Finding& finding) {
    if (CurrentLanguage() == Language::English && finding.code == FindingCode::NoMacvlan) {
        // The window names its own field where the command line names its option.
        const auto q = [&](std::string_view name) { return Quoted(finding.Value(name)); };
        return Tag(finding.severity, finding.code) + "line " + std::string(finding.Value("line")) +
               " dials on a virtual interface with a MAC of its own on " + q("port") +
               " (/interface macvlan), which RouterOS has from 7.12; the export is from " +
               q("export") + ", which refuses the whole script: upgrade the router, or add " +
               q("port") + " to \"" + OneMacText() + "\" in " + Label(Control::Accounts) +
               " so the sessions share the port's MAC";
    }
    if (CurrentLanguage() == Language::English) {
        return router::FormatFinding(finding);
    }
    return SeverityText(finding.severity) + "[" + std::string(router::CodeName(finding.code)) +
           "]：" + FindingText(finding);
}

std::string DescribeFillChoice(const FillChoice& c) {
    if (CurrentLanguage() == Language::English) {
        return router::DescribeChoice(c);
    }
    const std::string set = "已填入" + FieldText(c) + Quoted(c.value) + "：";
    const std::string source = Quoted(c.source);
    switch (c.reason) {
    case FillReason::ExportHeader:
        return "已填入RouterOS版本" + c.value + ".x：导出文件来自RouterOS " + Quoted(c.source);
    case FillReason::UnknownVersion:
        return "未填入RouterOS版本：导出文件来自RouterOS " + Quoted(c.source) +
               "，既不是6.x也不是7.x";
    case FillReason::LanListNetworks:
        return set + "LAN接口列表中各接口上地址的网段";
    case FillReason::BridgeNetworks:
        return set + "网桥上地址的网段（导出文件中没有LAN列表）";
    case FillReason::NoLanNetworks:
        return "未填入内网IP段：LAN列表的接口和网桥上都没有地址";
    case FillReason::WanListFound:
        return set + "导出文件中有这个接口列表";
    case FillReason::OnlyWanLikeList:
        return set + "唯一名称含有WAN的接口列表";
    case FillReason::WanListMember:
        return set + "接口列表" + source + "的成员";
    case FillReason::PppoeInterface:
        return set + "PPPoE客户端" + source + "在其上拨号";
    case FillReason::FreePort:
        return set + "没有地址、不在网桥中也不在LAN列表中的以太网端口";
    case FillReason::TooFewWanCandidates:
        return "未填入外网接口：共" + c.source + "条线路，导出文件中可用的只有" +
               (c.value.empty() ? std::string("（无）") : Quoted(c.value));
    case FillReason::ExistingPppoeUser:
        return set + "该接口上已有的PPPoE客户端" + source + "的用户名；密码请自行填写";
    case FillReason::DhcpUplink:
        return set + "其DHCP客户端添加默认路由，它排在各线路之前";
    case FillReason::RouteUplink:
        return set + "路由器经" + source + "的默认路由从它出去，它排在各线路之前";
    case FillReason::OwnDefaultRoutes:
        return "各线路的默认路由从距离" + c.value + "开始：路由器自己的默认路由距离到" + c.source;
    case FillReason::RouterUplink: {
        const std::string from = Quoted(c.from.empty() ? std::string() : c.from.front().value);
        if (c.source == "pppoe-client") {
            return set + "路由器已有的PPPoE客户端" + from + "，按原样使用，会话保持不断";
        }
        if (c.source == "dhcp-client") {
            return set + "路由器在该端口上已有的DHCP客户端";
        }
        if (c.source == "route") {
            return set + "路由器经" + from + "的默认路由从该端口出去";
        }
        return set + "路由器自带默认路由的" + source + "接口，按原样使用";
    }
    case FillReason::UplinkUser:
        return set + "线路按原样使用的PPPoE客户端" + source + "的用户名，无需密码";
    case FillReason::ClientUplink:
        return set +
               (c.source == "pppoe-client" ? std::string("路由器的PPPoE客户端")
                                           : "路由器的" + source + "接口") +
               "不作为线路，它的默认路由排在各线路之前";
    case FillReason::PassedOver: {
        const std::string why = c.source == "disabled"          ? "端口已禁用"
                                : c.source == "disabled-member" ? "接口列表中的成员项已禁用"
                                : c.source == "bridge-port"
                                    ? "是网桥端口，PPPoE客户端无法在其上拨号"
                                : c.source == "bonding-slave" ? "是bonding的从属端口"
                                : c.source == "lan-member"    ? "在LAN接口列表中"
                                                              : "其上已有VLAN等其他接口";
        const std::string count = c.from.size() < 2 ? "1" : c.from[1].value;
        return "未选作外网接口：" + Quoted(c.value) + "（共" + count + "个，" + why + "）";
    }
    }
    return set;
}

} // namespace tolvane::form

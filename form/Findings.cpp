#include "form/Findings.h"

#include "form/Language.h"
#include "text/Shown.h"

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
        return "路由器上已有" + v("count") + "项标记为“tolvane: ”的配置（第一项在" + v("menu") +
               "，注释" + q("comment") + "，导出文件第" + v("line") + "行），请先运行撤销脚本";
    case FindingCode::NameTaken:
        if (f.Value("what") == "interface") {
            return "脚本要添加的PPPoE客户端" + q("name") + "与路由器上已有的接口同名（" +
                   q("existing") + "）";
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
               q("client") + "；要按原样平衡该客户端并保持其会话，请把这条线路设为" + q("use") +
               "，不再新建客户端；否则请先删除或禁用该客户端";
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

} // namespace

std::string DescribeFinding(const Finding& finding) {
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

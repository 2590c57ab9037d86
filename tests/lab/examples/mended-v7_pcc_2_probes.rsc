# tolvane for RouterOS 7.x: PPPoE lines 2, new LAN connections balanced by PCC, weights 1,1
# One block, so that a paste stops at its first error as /import does. The checks come first: if one fails, nothing is changed.
# FastTrack skips mangle, so a marked connection must not reach it: a rule of ours before your FastTrack rule accepts marked connections. Your rule is not changed.
{
:if ([:len [/interface find name=ether2]] = 0) do={:error "tolvane: line 1: there is no interface ether2; nothing was changed"}
:if ([:len [/interface bridge port find interface=ether2]] > 0) do={:error "tolvane: line 1: ether2 is a port of a bridge, where a PPPoE client does not work; take it out first with /interface bridge port remove [find interface=ether2]; nothing was changed"}
:if ([:len [/interface find name=ether3]] = 0) do={:error "tolvane: line 2: there is no interface ether3; nothing was changed"}
:if ([:len [/interface bridge port find interface=ether3]] > 0) do={:error "tolvane: line 2: ether3 is a port of a bridge, where a PPPoE client does not work; take it out first with /interface bridge port remove [find interface=ether3]; nothing was changed"}
:if ([:len [/interface find name=ADSL-1]] > 0) do={:error "tolvane: line 1: an interface named ADSL-1 exists already; nothing was changed"}
:if ([:len [/interface find name=ADSL-2]] > 0) do={:error "tolvane: line 2: an interface named ADSL-2 exists already; nothing was changed"}
:if ([:len [/routing table find name=tolvane-line-1]] > 0) do={:error "tolvane: line 1: a routing table named tolvane-line-1 exists already; nothing was changed"}
:if ([:len [/routing table find name=tolvane-line-2]] > 0) do={:error "tolvane: line 2: a routing table named tolvane-line-2 exists already; nothing was changed"}
:if ([:len [/ip route find dst-address=1.1.1.1/32]] > 0) do={:error "tolvane: line 1: a route to the probe host 1.1.1.1 exists already; nothing was changed"}
:if ([:len [/ip route find dst-address=8.8.8.8/32]] > 0) do={:error "tolvane: line 2: a route to the probe host 8.8.8.8 exists already; nothing was changed"}
:if ([:len [/ip firewall address-list find list=tolvane-lan]] > 0) do={:error "tolvane: an address list named tolvane-lan exists already; nothing was changed"}
:if ([:len [/ip firewall address-list find list=tolvane-internal]] > 0) do={:error "tolvane: an address list named tolvane-internal exists already; nothing was changed"}
:if ([:len [/interface list find name=WAN]] = 0) do={:error "tolvane: there is no interface list WAN for the lines to join; nothing was changed"}
:if ([:len [/ip firewall filter find comment~"^tolvane: "]] > 0) do={:error "tolvane: /ip firewall filter holds items of an earlier run; run its undo script first; nothing was changed"}
:if ([:len [/ip route find comment~"^tolvane: "]] > 0) do={:error "tolvane: /ip route holds items of an earlier run; run its undo script first; nothing was changed"}
:if ([:len [/ip firewall mangle find comment~"^tolvane: "]] > 0) do={:error "tolvane: /ip firewall mangle holds items of an earlier run; run its undo script first; nothing was changed"}
:if ([:len [/ip firewall nat find comment~"^tolvane: "]] > 0) do={:error "tolvane: /ip firewall nat holds items of an earlier run; run its undo script first; nothing was changed"}
:if ([:len [/ip firewall address-list find comment~"^tolvane: "]] > 0) do={:error "tolvane: /ip firewall address-list holds items of an earlier run; run its undo script first; nothing was changed"}
:if ([:len [/interface list member find comment~"^tolvane: "]] > 0) do={:error "tolvane: /interface list member holds items of an earlier run; run its undo script first; nothing was changed"}
:if ([:len [/interface pppoe-client find comment~"^tolvane: "]] > 0) do={:error "tolvane: /interface pppoe-client holds items of an earlier run; run its undo script first; nothing was changed"}
:if ([:len [/routing table find comment~"^tolvane: "]] > 0) do={:error "tolvane: /routing table holds items of an earlier run; run its undo script first; nothing was changed"}
/routing table add name=tolvane-line-1 fib comment="tolvane: line 1"
/routing table add name=tolvane-line-2 fib comment="tolvane: line 2"
/interface pppoe-client add name=ADSL-1 interface=ether2 user=480917 password=480917 add-default-route=no use-peer-dns=yes max-mtu=1480 comment="tolvane: line 1" disabled=no
/interface pppoe-client add name=ADSL-2 interface=ether3 user=480917 password=480917 add-default-route=no use-peer-dns=no max-mtu=1480 comment="tolvane: line 2" disabled=no
/interface list member add list=WAN interface=ADSL-1 comment="tolvane: line 1"
/interface list member add list=WAN interface=ADSL-2 comment="tolvane: line 2"
/ip firewall address-list add list=tolvane-lan address=192.168.2.0/24 comment="tolvane: lan"
/ip firewall address-list add list=tolvane-internal address=192.168.2.0/24 comment="tolvane: internal"
/ip firewall address-list add list=tolvane-internal address=10.0.0.0/8 comment="tolvane: internal"
/ip firewall address-list add list=tolvane-internal address=172.16.0.0/12 comment="tolvane: internal"
/ip firewall address-list add list=tolvane-internal address=192.168.0.0/16 comment="tolvane: internal"
/ip firewall address-list add list=tolvane-internal address=1.1.1.1/32 comment="tolvane: line 1 probe"
/ip firewall address-list add list=tolvane-internal address=8.8.8.8/32 comment="tolvane: line 2 probe"
/ip firewall mangle add chain=prerouting action=accept src-address-list=tolvane-lan dst-address-list=tolvane-internal comment="tolvane: internal destinations"
/ip firewall mangle add chain=prerouting action=mark-connection in-interface=ADSL-1 connection-state=new connection-mark=no-mark new-connection-mark=tolvane-line-1 passthrough=yes comment="tolvane: line 1"
/ip firewall mangle add chain=prerouting action=mark-connection in-interface=ADSL-2 connection-state=new connection-mark=no-mark new-connection-mark=tolvane-line-2 passthrough=yes comment="tolvane: line 2"
/ip firewall mangle add chain=prerouting action=mark-connection src-address-list=tolvane-lan dst-address-type=!local connection-state=new connection-mark=no-mark per-connection-classifier=both-addresses:2/0 new-connection-mark=tolvane-line-1 passthrough=yes comment="tolvane: line 1"
/ip firewall mangle add chain=prerouting action=mark-connection src-address-list=tolvane-lan dst-address-type=!local connection-state=new connection-mark=no-mark per-connection-classifier=both-addresses:2/1 new-connection-mark=tolvane-line-2 passthrough=yes comment="tolvane: line 2"
/ip firewall mangle add chain=prerouting action=mark-routing src-address-list=tolvane-lan connection-mark=tolvane-line-1 new-routing-mark=tolvane-line-1 passthrough=no comment="tolvane: line 1"
/ip firewall mangle add chain=prerouting action=mark-routing src-address-list=tolvane-lan connection-mark=tolvane-line-2 new-routing-mark=tolvane-line-2 passthrough=no comment="tolvane: line 2"
/ip firewall mangle add chain=output action=accept dst-address-list=tolvane-internal comment="tolvane: the router's own traffic to probes and internal destinations keeps the main table"
/ip firewall mangle add chain=output action=mark-routing connection-mark=tolvane-line-1 new-routing-mark=tolvane-line-1 passthrough=no comment="tolvane: line 1"
/ip firewall mangle add chain=output action=mark-routing connection-mark=tolvane-line-2 new-routing-mark=tolvane-line-2 passthrough=no comment="tolvane: line 2"
/ip firewall mangle add chain=postrouting action=mark-connection out-interface=ADSL-1 connection-state=new new-connection-mark=tolvane-line-1 passthrough=yes comment="tolvane: line 1 leaves"
/ip firewall mangle add chain=postrouting action=mark-connection out-interface=ADSL-2 connection-state=new new-connection-mark=tolvane-line-2 passthrough=yes comment="tolvane: line 2 leaves"
/ip firewall nat add chain=srcnat action=masquerade out-interface=ADSL-1 ipsec-policy=out,none comment="tolvane: line 1"
/ip firewall nat add chain=srcnat action=masquerade out-interface=ADSL-2 ipsec-policy=out,none comment="tolvane: line 2"
/ip route add dst-address=1.1.1.1/32 gateway=ADSL-1 scope=10 comment="tolvane: line 1 probe"
/ip route add dst-address=8.8.8.8/32 gateway=ADSL-2 scope=10 comment="tolvane: line 2 probe"
/ip route add dst-address=0.0.0.0/0 gateway=1.1.1.1@main distance=1 check-gateway=ping target-scope=11 routing-table=tolvane-line-1 comment="tolvane: line 1"
/ip route add dst-address=0.0.0.0/0 gateway=8.8.8.8@main distance=2 check-gateway=ping target-scope=11 routing-table=tolvane-line-1 comment="tolvane: line 1 backup"
/ip route add dst-address=0.0.0.0/0 gateway=8.8.8.8@main distance=1 check-gateway=ping target-scope=11 routing-table=tolvane-line-2 comment="tolvane: line 2"
/ip route add dst-address=0.0.0.0/0 gateway=1.1.1.1@main distance=2 check-gateway=ping target-scope=11 routing-table=tolvane-line-2 comment="tolvane: line 2 backup"
/ip route add dst-address=0.0.0.0/0 gateway=1.1.1.1 distance=2 check-gateway=ping target-scope=11 comment="tolvane: line 1 main"
/ip route add dst-address=0.0.0.0/0 gateway=8.8.8.8 distance=3 check-gateway=ping target-scope=11 comment="tolvane: line 2 main"
:if ([:len [/ip firewall filter find action=fasttrack-connection]] > 0) do={/ip firewall filter add chain=forward action=accept connection-state=established,related connection-mark=!no-mark place-before=[:pick [/ip firewall filter find action=fasttrack-connection] 0] comment="tolvane: marked connections skip FastTrack"}
}

#pragma once
// The ink rule of html::text_ink for scripts that write texts on a chart in
// the browser, where the page's background is read as drawn:
// zkInk(svg, usual) is `usual` (a #rrggbb colour) where it reads at 3:1 or
// better on the svg's background (its zk-bg rect, else the page's), else
// the dark title colour or white, whichever reads better.
#include <string_view>

namespace korv::plot::html {

inline constexpr std::string_view kInkJs =
    "function zkInk(svg,u){"
    "function rgb(s){s=s||'';var m=/^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(s);"
    "if(m)return[parseInt(m[1],16),parseInt(m[2],16),parseInt(m[3],16),1];"
    "m=/rgba?\\(([^)]*)\\)/.exec(s);if(!m)return null;var p=m[1].split(/[\\s,\\/]+/).map(parseFloat);"
    "return[p[0],p[1],p[2],p.length>3?p[3]:1];}"
    "function lum(c){var k=[.2126,.7152,.0722],l=0;for(var i=0;i<3;i++){var v=c[i]/255;"
    "l+=k[i]*(v<=.04045?v/12.92:Math.pow((v+.055)/1.055,2.4));}return l;}"
    "function con(a,b){var x=lum(a),y=lum(b);return(Math.max(x,y)+.05)/(Math.min(x,y)+.05);}"
    "var bg=null,r=svg.querySelector('.zk-bg');"
    "if(r){var c=rgb(getComputedStyle(r).fill);if(c&&c[3]>=.5)bg=c;}"
    "if(!bg){var d=rgb(getComputedStyle(document.body).backgroundColor);bg=d&&d[3]>=.5?d:[255,255,255];}"
    "var o=rgb(u);if(o&&con(bg,o)>=3)return u;"
    "return con(bg,[26,32,44])>=con(bg,[255,255,255])?'#1a202c':'#ffffff';}";

}  // namespace korv::plot::html

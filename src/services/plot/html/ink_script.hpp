#pragma once
// The ink rule of html::text_ink for scripts that write texts on a chart in
// the browser, where the page's background is read as drawn:
// zkInk(svg, usual) is `usual` (a #rrggbb colour) where it reads at 3:1 or
// better on the svg's background (its zk-bg rect, else the page's), else
// the dark title colour or white, whichever reads better.
#include <string_view>

namespace korv::plot::html {

// rgb(s): [r, g, b, a] of a #rrggbb or rgb()/rgba() text, else null;
// con(a, b): the contrast ratio of two colours.
#define KORV_INK_COLOUR_JS                                                                              \
  "function rgb(s){s=s||'';var m=/^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(s);"               \
  "if(m)return[parseInt(m[1],16),parseInt(m[2],16),parseInt(m[3],16),1];"                              \
  "m=/rgba?\\(([^)]*)\\)/.exec(s);if(!m)return null;var p=m[1].split(/[\\s,\\/]+/).map(parseFloat);"   \
  "return[p[0],p[1],p[2],p.length>3?p[3]:1];}"                                                         \
  "function lum(c){var k=[.2126,.7152,.0722],l=0;for(var i=0;i<3;i++){var v=c[i]/255;"                 \
  "l+=k[i]*(v<=.04045?v/12.92:Math.pow((v+.055)/1.055,2.4));}return l;}"                                \
  "function con(a,b){var x=lum(a),y=lum(b);return(Math.max(x,y)+.05)/(Math.min(x,y)+.05);}"

inline constexpr std::string_view kInkJs =
    "function zkInk(svg,u){" KORV_INK_COLOUR_JS
    "var bg=null,r=svg.querySelector('.zk-bg');"
    "if(r){var c=rgb(getComputedStyle(r).fill);if(c&&c[3]>=.5)bg=c;}"
    "if(!bg){var d=rgb(getComputedStyle(document.body).backgroundColor);bg=d&&d[3]>=.5?d:[255,255,255];}"
    "var o=rgb(u);if(o&&con(bg,o)>=3)return u;"
    "return con(bg,[26,32,44])>=con(bg,[255,255,255])?'#1a202c':'#ffffff';}";

// The same rule for the texts a page writes in its fixed inks, on a page
// background the caller chose: once the page has loaded, its entry motion
// has run and its scripts have placed their texts, each svg text whose fill is one of the inks in
// zkPageInk's list takes the rule's ink on what is drawn under its centre
// (the topmost filled shapes before it, with their opacity, over the svg's
// background and the page). A text on a light card of a dark page keeps
// its dark ink.
inline constexpr std::string_view kPageInkJs =
    "function zkPageInk(U){" KORV_INK_COLOUR_JS
    "function alpha(e){var a=1;for(;e&&e.nodeType===1;e=e.parentElement)a*=parseFloat(getComputedStyle(e).opacity);"
    "return a;}"
    "function run(){var ts=document.querySelectorAll('svg text'),d=rgb(getComputedStyle(document.body)"
    ".backgroundColor),page=d&&d[3]>=.5?d:[255,255,255],cache=new Map();"
    "for(var i=0;i<ts.length;i++){var t=ts[i],f=(t.getAttribute('fill')||'').toLowerCase();"
    "if(U.indexOf(f)<0)continue;var svg=t.ownerSVGElement;while(svg&&svg.ownerSVGElement)svg=svg.ownerSVGElement;"
    "if(!svg)continue;var b,m;try{b=t.getBBox();m=t.getScreenCTM();}catch(e){continue;}if(!m)continue;"
    "var p=new DOMPoint(b.x+b.width/2,b.y+b.height/2).matrixTransform(m);"
    "var sh=cache.get(svg);if(!sh){sh=svg.querySelectorAll('rect,circle,ellipse,path,polygon');cache.set(svg,sh);}"
    "var L=[];for(var k=sh.length-1;k>=0;k--){var s=sh[k];if(!(s.compareDocumentPosition(t)&4))continue;"
    "if(s.closest('defs,clipPath,mask,pattern,marker,symbol'))continue;var cs=getComputedStyle(s);"
    "if(cs.display==='none'||cs.visibility!=='visible')continue;var c=rgb(cs.fill);if(!c)continue;"
    "var a=c[3]*parseFloat(cs.fillOpacity)*alpha(s);if(!(a>.02))continue;var sm=s.getScreenCTM();if(!sm)continue;"
    "var q=p.matrixTransform(sm.inverse());if(!s.isPointInFill(new DOMPoint(q.x,q.y)))continue;"
    "L.push([c,a]);if(a>=.999)break;}"
    "var bg=page.slice(0,3);for(var j=L.length-1;j>=0;j--){var l=L[j];"
    "bg=[0,1,2].map(function(n){return l[1]*l[0][n]+(1-l[1])*bg[n];});}"
    "if(con(bg,rgb(f))>=3)continue;"
    "t.setAttribute('fill',con(bg,[26,32,44])>=con(bg,[255,255,255])?'#1a202c':'#ffffff');}}"
    "function later(){var A=document.getAnimations?document.getAnimations().filter(function(a){"
    "var t=a.effect&&a.effect.getComputedTiming();return t&&isFinite(t.endTime);}):[];"
    "Promise.all(A.map(function(a){return a.finished.catch(function(){});})).then(function(){"
    "requestAnimationFrame(function(){requestAnimationFrame(run);});});}"
    "if(document.readyState==='complete')later();else addEventListener('load',later);}";

#undef KORV_INK_COLOUR_JS

}  // namespace korv::plot::html

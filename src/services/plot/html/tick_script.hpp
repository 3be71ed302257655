#pragma once
// Tick texts of the page scripts, one source for every script that writes
// or reads tick labels in the browser.
#include <string_view>

namespace korv::plot::html {

// Tick labels the scripts rewrite follow the rule of the SVG writers: the
// usual text when it fits between the label's anchor and the page's left
// edge, else the compact form ("3.81B"); tickNum reads both back.
inline constexpr std::string_view kTickJs = R"KJS(
function tickW(s,fs){
  var w=0;
  for(var i=0;i<s.length;i++){
    var c=s.charAt(i);
    w+=c>='0'&&c<='9'?.636:c==='.'||c===','?.318:c==='-'?.361:c==='+'?.838:c==='k'?.579:c==='M'?.863:c==='B'?.686:c==='T'?.611:.65;
  }
  return w*fs;
}
function tickNum(t){
  var s=String(t).trim(),m=/^(-?[0-9.]+)([kMBT])$/.exec(s);
  if(m)return Number(m[1])*{k:1e3,M:1e6,B:1e9,T:1e12}[m[2]];
  return s===''?NaN:Number(s);
}
function tickCompact(v){
  var a=Math.abs(v);
  if(!(a>=1000)||!isFinite(a))return v.toFixed(2);
  var units=[1e3,1e6,1e9,1e12],u=3;
  while(u>0&&a<units[u])u--;
  var q=a/units[u],e=0;
  if(q>=1000&&u===3){e=Math.floor(Math.log10(a));q=a/Math.pow(10,e);}
  var d=q<10?2:q<100?1:0,p=Math.pow(10,d),r=Math.round(q*p);
  if(!e&&r>=1000*p&&u<3){u++;p=100;r=100;}
  else if(e&&r>=10*p){e++;p=100;r=100;}
  return (v<0?'-':'')+String(r/p)+(e?'e'+e:'kMBT'.charAt(u));
}
function tickText(v,usual,el){
  var an=el.getAttribute('text-anchor'),x=parseFloat(el.getAttribute('x'))||0;
  var fs=parseFloat(el.getAttribute('font-size'))||9;
  var room=an==='end'?x:an==='middle'?2*x:Infinity;
  return tickW(usual,fs)+1<=room?usual:tickCompact(v);
}
)KJS";

// tickFine(v, step): the fine form of the SVG writers (append_fine_tick):
// two significant digits of a step below 0.01, fixed decimals down to a
// step of 1e-4 ("0.0035"), a mantissa and exponent below ("4.5e-6"); a
// value within a millionth of a step of 0 reads "0".
inline constexpr std::string_view kTickFineJs = R"KJS(
function tickFine(v,st){
  var a=Math.abs(v);
  if(a<st*1e-6)return '0';
  var es=Math.floor(Math.log10(st));
  if(es>=-4)return v.toFixed(1-es);
  var e=Math.floor(Math.log10(a)),d=Math.min(Math.max(e-es+1,0),15);
  if(Number((a/Math.pow(10,e)).toFixed(d))>=10){e++;d=Math.min(Math.max(e-es+1,0),15);}
  return (v/Math.pow(10,e)).toFixed(d)+'e'+e;
}
)KJS";

}  // namespace korv::plot::html

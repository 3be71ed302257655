// The value-label script and its three settings writers (angle, position,
// fit test). Labels are redrawn by each block, so settings given after the
// first block still reach every label and no mark is labelled twice.
#include <cmath>

#include "services/plot/edits/overlays.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"

namespace korv::methods {
namespace {

constexpr std::string_view kValueLabelScript = R"JS((function(){var T=window.__zk_text__||{};
var old=window.__zk_vt_own__||[];for(var i=0;i<old.length;i++){var o=old[i];if(o[1].parentNode)o[1].parentNode.removeChild(o[1]);o[0].removeAttribute('data-zk-text');}
var own=[];window.__zk_vt_own__=own;window.__zkt__=1;
var pos=T.position||'auto',ang=T.angle!=null?T.angle:0,fs=T.font_size||11,col=T.color||'#1f2937',ff=T.font_family||'system-ui,Arial,sans-serif',fmt=T.format,um=T.uniform_min||0,um2=T.uniform_mode||'';
function F(v){if(fmt==null||fmt===true||fmt==='true'||fmt==='')return String(Math.round(v*1000)/1000);
var m=/^\.(\d+)([fs%eg])$/.exec(String(fmt));if(!m)return String(v);var d=+m[1];
switch(m[2]){case'f':return v.toFixed(d);case'%':return (v*100).toFixed(d)+'%';case'e':return v.toExponential(d);
case'g':return v.toPrecision(Math.max(1,Math.min(100,d)));
default:var a=Math.abs(v),k=0,S=['','K','M','B','T'];while(a>=1000&&k<4){a/=1000;k++;}return (v<0?'-':'')+a.toFixed(d)+S[k];}}
var NS='http://www.w3.org/2000/svg';
document.querySelectorAll('svg [data-v]').forEach(function(e){var tag=e.tagName.toLowerCase();if(tag==='text')return;
if(e.getAttribute('data-zk-text')==='1')return;e.setAttribute('data-zk-text','1');
var v=parseFloat(e.getAttribute('data-v'));if(!isFinite(v))return;if(!e.ownerSVGElement)return;
var b;try{b=e.getBBox();}catch(er){return;}
var p=pos;if(p==='auto')p=(tag==='rect'&&b.height>1.6*fs)?'inside':'outside';
var x=b.x+b.width/2,y,an='middle';
if(tag==='rect'){if(p==='inside')y=b.y+b.height/2+fs/3;
else if(p==='outside'&&b.width>1.5*b.height&&b.x>50){x=b.x+b.width+6;y=b.y+b.height/2+fs/3;an='start';}
else y=b.y-4;}else y=b.y-6;
var t=document.createElementNS(NS,'text');t.setAttribute('x',x);t.setAttribute('y',y);t.setAttribute('text-anchor',an);
t.setAttribute('font-family',ff);t.setAttribute('font-size',fs);t.setAttribute('fill',col);t.setAttribute('pointer-events','none');
t.setAttribute('class','zk-vt');if(ang)t.setAttribute('transform','rotate('+ang+' '+x+' '+y+')');
var s;try{s=F(v);}catch(er){s=String(v);}t.textContent=s;e.parentNode.appendChild(t);own.push([e,t]);
if(um>0&&um2==='hide'){try{if(t.getBBox().width>b.width)t.style.display='none';}catch(er){}}});})();)JS";

std::string with_block(std::string page, std::string_view pairs) {
  return add_body_script(std::move(page), value_label_block(pairs));
}

}  // namespace

std::string_view value_label_script() { return kValueLabelScript; }

std::string value_label_block(std::string_view pairs) {
  std::string s;
  s.reserve(kValueLabelScript.size() + pairs.size() + 96);
  s.append("<script>window.__zk_text__=Object.assign(window.__zk_text__||{},{").append(pairs).append("});");
  s.append(kValueLabelScript).append("</script>");
  return s;
}

void push_config_number(std::string& out, double v) {
  if (!std::isfinite(v)) out.append("null");
  else text::append_shortest(out, v);
}

std::string edit_text_angle(std::string page, const Arg* a) {
  std::string p = "angle:";
  text::append_int(p, a[0].integer);
  return with_block(std::move(page), p);
}

std::string edit_text_position(std::string page, const Arg* a) {
  std::string p = "position:";
  push_script_string(p, a[0].text);
  return with_block(std::move(page), p);
}

std::string edit_uniform_text(std::string page, const Arg* a) {
  std::string p = "uniform_min:";
  text::append_int(p, a[0].integer);
  p.append(",uniform_mode:");
  push_script_string(p, a[1].text);
  return with_block(std::move(page), p);
}

}  // namespace korv::methods

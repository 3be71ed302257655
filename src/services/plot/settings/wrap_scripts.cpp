/*
 * Supplies the browser scripts that the page wrapper joins into one script element. Each function
 * returns a view of a string literal, which lives as long as the program. Each script is a
 * self-calling function that sets its own flag on window, so a second copy in the same document
 * does nothing. The label and radius scripts take their settings from window variables that must
 * be assigned earlier. The label script also has to run before the axis classing, because the
 * class it gives its labels keeps them from being taken for tick labels.
 */
#include "services/plot/settings/wrap_scripts.hpp"

namespace korv::settings::scripts {

// Delays each mark by its index times a step of 30 ms, or less when there are many: 11 marks end
// at 300 ms, while 61 marks get a 10 ms step and end at 600 ms. The Math.max avoids a division by
// zero for a single mark. Only the delay is set here; the animation itself comes from the style
// block, whose "both" fill keeps a waiting mark invisible.
std::string_view stagger() {
  // At most 0.6 s from the first mark to the last; none with reduced motion.
  return "(function(){if(window.__zka__)return;window.__zka__=1;var els=document.querySelectorAll('svg "
         "[data-idx]'),d=Math.min(30,600/Math.max(els.length-1,1)),still=window.matchMedia&&"
         "window.matchMedia('(prefers-reduced-motion: reduce)').matches;for(var i=0;i<els.length;i++)"
         "if(still)els[i].style.animation='none';else els[i].style.animationDelay=i*d+'ms';})();";
}

// Dashed guide lines through the pointer, in screen pixels of the first svg.
std::string_view crosshair() {
  // The two lines are created once, hidden, and then only moved. They are appended last so that
  // they draw above the chart, and they ignore pointer events, as otherwise the line under the
  // pointer would take the hover and clicks meant for the marks.
  return R"JS((function(){if(window.__zkc__)return;window.__zkc__=1;var svg=document.querySelector('svg');if(!svg)return;var NS='http://www.w3.org/2000/svg';function mk(){var l=document.createElementNS(NS,'line');l.setAttribute('stroke','#6366f1');l.setAttribute('stroke-width','1');l.setAttribute('stroke-dasharray','4,4');l.setAttribute('opacity','0.5');l.setAttribute('pointer-events','none');l.style.display='none';svg.appendChild(l);return l;}var v=mk(),h=mk();svg.addEventListener('mousemove',function(e){var r=svg.getBoundingClientRect();var x=e.clientX-r.left,y=e.clientY-r.top;v.setAttribute('x1',x);v.setAttribute('x2',x);v.setAttribute('y1',0);v.setAttribute('y2',r.height);h.setAttribute('x1',0);h.setAttribute('x2',r.width);h.setAttribute('y1',y);h.setAttribute('y2',y);v.style.display='';h.style.display='';});svg.addEventListener('mouseleave',function(){v.style.display='none';h.style.display='none';});})())JS";
}

// Wheel zoom about the pointer, drag to pan, double-click home.
std::string_view zoom() {
  // The view is a box of x, y, width and height kept in the viewBox; without a usable one it
  // starts from the size attributes, or 800 by 600. The wheel scales the box about the pointer:
  // with x 0, width 800 and the pointer at 400, a factor of 0.88 gives x 48 and width 704, so 400
  // stays in the middle. The wheel listener must not be passive, or preventDefault could not stop
  // the page from scrolling. The release is heard on window, so a drag that ends outside the chart
  // still ends.
  return R"JS((function(){if(window.__zkz__)return;window.__zkz__=1;var svg=document.querySelector('svg');if(!svg)return;var a=(svg.getAttribute('viewBox')||'').trim().split(/[\s,]+/).map(Number);var box;if(a.length===4&&a.every(function(n){return isFinite(n);})){box=a;}else{var w=parseFloat(svg.getAttribute('width')),h=parseFloat(svg.getAttribute('height'));if(!isFinite(w))w=800;if(!isFinite(h))h=600;box=[0,0,w,h];}var home=box.slice();function put(){svg.setAttribute('viewBox',box.join(' '));}put();svg.style.cursor='grab';function at(e){var m=svg.getScreenCTM();if(m){var p=svg.createSVGPoint();p.x=e.clientX;p.y=e.clientY;p=p.matrixTransform(m.inverse());return [p.x,p.y];}var r=svg.getBoundingClientRect();return [box[0]+(e.clientX-r.left)/(r.width||1)*box[2],box[1]+(e.clientY-r.top)/(r.height||1)*box[3]];}svg.addEventListener('wheel',function(e){e.preventDefault();var f=e.deltaY<0?0.88:1.14;var p=at(e);box[0]=p[0]+(box[0]-p[0])*f;box[1]=p[1]+(box[1]-p[1])*f;box[2]*=f;box[3]*=f;put();},{passive:false});var drag=null;svg.addEventListener('mousedown',function(e){if(e.button!==0)return;drag=[e.clientX,e.clientY];svg.style.cursor='grabbing';e.preventDefault();});svg.addEventListener('mousemove',function(e){if(!drag)return;var r=svg.getBoundingClientRect();if(!r.width||!r.height)return;box[0]-=(e.clientX-drag[0])/r.width*box[2];box[1]-=(e.clientY-drag[1])/r.height*box[3];drag=[e.clientX,e.clientY];put();});window.addEventListener('mouseup',function(){if(drag){drag=null;svg.style.cursor='grab';}});svg.addEventListener('dblclick',function(){box=home.slice();put();svg.style.cursor='grab';});})())JS";
}

// A button that saves the whole document as chart.html.
std::string_view download_button() {
  // The button is placed absolutely, so a static container is made relative first; otherwise it
  // would sit in the corner of some outer box. The doctype is added by hand because outerHTML
  // leaves it out. The object URL is released only after 100 ms to let the download start. If
  // building or clicking the link throws, the page is written into a new window instead.
  return R"JS((function(){if(window.__zke__)return;window.__zke__=1;var c=document.querySelector('.chart-container')||document.querySelector('.c3w')||document.body;if(!c)return;if(getComputedStyle(c).position==='static')c.style.position='relative';var b=document.createElement('button');b.textContent='\u2B07';b.title='Download chart';b.setAttribute('style','position:absolute;top:8px;right:8px;z-index:300;background:#6366f1;color:#fff;border:none;border-radius:6px;width:32px;height:32px;font-size:16px;cursor:pointer;opacity:0.6;transition:opacity .2s');b.addEventListener('mouseenter',function(){b.style.opacity='1';});b.addEventListener('mouseleave',function(){b.style.opacity='0.6';});b.addEventListener('click',function(e){e.preventDefault();e.stopPropagation();var html=document.documentElement.outerHTML;try{var blob=new Blob(['<!DOCTYPE html>\n'+html],{type:'text/html;charset=utf-8'});var u=URL.createObjectURL(blob);var l=document.createElement('a');l.href=u;l.download='chart.html';l.style.display='none';document.body.appendChild(l);l.click();setTimeout(function(){l.remove();URL.revokeObjectURL(u);},100);}catch(err){var w=window.open('');if(w){w.document.write(html);w.document.close();}}});c.appendChild(b);})())JS";
}

// Value labels over every data-v mark, formatted by window.__zk_text__.
std::string_view value_labels() {
  // Without a format, values are rounded to three decimals; ".1s" turns 1500 into 1.5K and ".0%"
  // turns 0.25 into 25%, while an unknown format prints the plain number. Automatic placement goes
  // inside a rect taller than 1.6 font sizes, 17.6 units at the default 11, and outside otherwise.
  // The data-zk-text attribute stays in the markup, so reopening a saved page does not label a
  // mark twice. In "hide" mode with a positive minimum size, a label wider than its mark is
  // hidden.
  return R"JS((function(){if(window.__zkt__)return;window.__zkt__=1;var s=window.__zk_text__||{};function d(k,v){return s[k]!=null?s[k]:v;}var pos=d('position','auto'),ang=+d('angle',0),fs=+d('font_size',11),col=d('color','#1f2937'),ff=d('font_family','system-ui,Arial,sans-serif'),fmt=d('format',null),umin=+d('uniform_min',0),umode=d('uniform_mode','');function text(v){if(fmt==null||fmt===''||fmt==='true'||fmt===true)return String(Math.round(v*1000)/1000);var m=/^\.(\d+)([f%egs])$/.exec(String(fmt));if(!m)return String(v);var n=Math.min(100,+m[1]),k=m[2];if(k==='f')return v.toFixed(n);if(k==='%')return (v*100).toFixed(n)+'%';if(k==='e')return v.toExponential(n);if(k==='g')return v.toPrecision(Math.max(1,n));var a=Math.abs(v),i=0;while(a>=1000&&i<4){a/=1000;i++;}return (v<0?'-':'')+a.toFixed(n)+['','K','M','B','T'][i];}var NS='http://www.w3.org/2000/svg';document.querySelectorAll('svg [data-v]').forEach(function(el){var tag=(el.tagName||'').toLowerCase();if(tag==='text'||el.getAttribute('data-zk-text')==='1')return;el.setAttribute('data-zk-text','1');var v=parseFloat(el.getAttribute('data-v'));if(!isFinite(v))return;var bb;try{bb=el.getBBox();}catch(e){return;}var rect=tag==='rect',p=pos,x,y,anchor='middle';if(p==='auto')p=rect&&bb.height>1.6*fs?'inside':'outside';if(rect){if(bb.width>1.5*bb.height&&bb.x>50&&p==='outside'){x=bb.x+bb.width+6;y=bb.y+bb.height/2+fs/3;anchor='start';}else{x=bb.x+bb.width/2;y=p==='inside'?bb.y+bb.height/2+fs/3:bb.y-4;}}else{x=bb.x+bb.width/2;y=bb.y-6;}var t=document.createElementNS(NS,'text');t.setAttribute('x',x);t.setAttribute('y',y);t.setAttribute('text-anchor',anchor);t.setAttribute('font-family',ff);t.setAttribute('font-size',fs);t.setAttribute('fill',col);t.setAttribute('pointer-events','none');t.setAttribute('class','zk-vt');if(ang)t.setAttribute('transform','rotate('+ang+' '+x+' '+y+')');t.textContent=text(v);if(!el.parentNode)return;el.parentNode.appendChild(t);if(umin>0&&umode==='hide'){try{if(t.getBBox().width>bb.width)t.style.display='none';}catch(e){}}});})())JS";
}

// Gives every indexed rect the same corner radius for a number, but a radius of its own for a
// percentage, taken from its shorter side: "50%" on a bar of 20 by 100 gives 10. That needs the
// drawn box, so a rect whose box can't be measured is left as it is.
std::string_view bar_radius() {
  return "(function(){var r=window.__zk_bar_r__;if(r==null||window.__zkbr__)return;window.__zkbr__=1;document."
         "querySelectorAll('svg rect[data-idx]').forEach(function(el){var v=r;if(typeof r==='string'&&r.charAt(r."
         "length-1)==='%'){var bb;try{bb=el.getBBox();}catch(e){return;}var p=parseFloat(r)/100;v=Math.min(bb."
         "width,bb.height)*p;}el.setAttribute('rx',v);el.setAttribute('ry',v);});})()";
}

// Classes unclassed tick labels by their place around the plot rectangle.
std::string_view axis_label_classing() {
  // The data-zk attribute gives left, top, width and height of the plot; unreadable parts count as
  // 0, and a plot without area is skipped. With "60,20,500,300" the bottom is 320, so a text at
  // (100, 340) becomes an x tick label and one at (55, 100) a y tick label. The x test comes first
  // and wins near the corner where both bands meet. Texts with a class, data-idx or data-series
  // are left alone.
  return R"JS((function(){if(window.__zkac__)return;window.__zkac__=1;document.querySelectorAll('svg[data-zk]').forEach(function(svg){var p=(svg.getAttribute('data-zk')||'').split(',').map(function(s){var n=Number(s.trim());return isFinite(n)?n:0;});while(p.length<4)p.push(0);var L=p[0],T=p[1],W=p[2],H=p[3];if(!(W>0&&H>0))return;var B=T+H;svg.querySelectorAll('text').forEach(function(t){if(t.hasAttribute('class')||t.hasAttribute('data-idx')||t.hasAttribute('data-series'))return;var xs=(t.getAttribute('x')||'').trim(),ys=(t.getAttribute('y')||'').trim();if(!xs||!ys)return;var x=Number(xs),y=Number(ys);if(!isFinite(x)||!isFinite(y))return;if(y>=B-2&&y<=B+30&&x>=L-5&&x<=L+W+5)t.setAttribute('class','zk-xt');else if((y>=T-4&&y<=T+H+4&&x>=L-80&&x<=L+2)||(t.getAttribute('text-anchor')==='end'&&x<L&&y>=T-2&&y<=T+H+12))t.setAttribute('class','zk-yt');});});})())JS";
}

}  // namespace korv::settings::scripts

// The developer page: the canvas page with an overlay that moves named
// elements, resizes named boxes and hands the edits back as calls or JSON.
#include "services/plot/dashboard/canvas.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::canvas {

namespace {

// Names reach the code text as JSON string literals, which Python reads as
// the same string; they reach the page only as text nodes.
const char kOverlay[] = R"JS((function(){
if(window.__zkcvdev__)return;window.__zkcvdev__=1;
var root=document.getElementById('zk-canvas-root');if(!root)return;
var deltas={},order=[];
function entry(n){if(!Object.prototype.hasOwnProperty.call(deltas,n)){deltas[n]={dx:0,dy:0,dw:0,dh:0};order.push(n);}return deltas[n];}
function el(tag,css,text){var e=document.createElement(tag);if(css)e.style.cssText=css;if(text!=null)e.textContent=text;return e;}
var panel=el('div','position:fixed;bottom:16px;right:16px;width:320px;z-index:99999;background:linear-gradient(180deg,#171724,#0d0d14);color:#f8fafc;font:12px system-ui,sans-serif;border-radius:16px;user-select:none;overflow:hidden;box-shadow:0 10px 30px rgba(0,0,0,.5)');
panel.id='zk-dev-panel';
panel.appendChild(el('div','height:3px;background:linear-gradient(90deg,#3987e5,#9085e9)'));
var head=el('div','display:flex;align-items:center;gap:8px;padding:10px 12px;cursor:move');
head.appendChild(el('span','width:8px;height:8px;border-radius:50%;background:#3987e5;display:inline-block'));
head.appendChild(el('b','flex:1','Canvas dev mode'));
var close=el('span','cursor:pointer;padding:0 4px','\u2715');close.className='zk-dev-close';head.appendChild(close);
panel.appendChild(head);
var info=el('div','padding:0 12px;color:#cbd5e1');info.appendChild(el('div','','Drag any named element to move it.'));info.appendChild(el('div','','Drag the corner handle to resize charts/images.'));panel.appendChild(info);
var status=el('div','padding:4px 12px;color:#a5b4fc;min-height:16px','');status.className='zk-dev-status';panel.appendChild(status);
var list=el('div','padding:4px 12px;max-height:110px;overflow:auto');list.className='zk-dev-list';panel.appendChild(list);
var code=el('pre','margin:4px 12px;padding:6px;background:#0a0a0f;font:11px monospace;max-height:110px;overflow:auto;white-space:pre-wrap');code.className='zk-dev-code';panel.appendChild(code);
var row=el('div','display:flex;gap:6px;padding:8px 12px 12px');
function button(t){var b=el('button','flex:1;background:#1f2937;color:#f8fafc;border:1px solid #374151;border-radius:8px;padding:5px;cursor:pointer',t);row.appendChild(b);return b;}
var bCopy=button('Copy Python'),bJson=button('Download JSON'),bReset=button('Reset');panel.appendChild(row);
document.body.appendChild(panel);
function codeText(){var ls=[];order.forEach(function(n){var d=deltas[n];var q=JSON.stringify(n);
if(d.dx!==0||d.dy!==0)ls.push('cv.nudge('+q+', '+d.dx.toFixed(1)+', '+d.dy.toFixed(1)+')');
if(d.dw!==0||d.dh!==0)ls.push('cv.resize('+q+', '+d.dw.toFixed(1)+', '+d.dh.toFixed(1)+')');});
return ls.length?ls.join('\n'):'# drag elements to generate code';}
function refresh(){list.textContent='';if(!order.length){list.appendChild(el('div','color:#52514e','no changes yet'));}
else order.forEach(function(n){var d=deltas[n];var r=el('div','');r.appendChild(el('b','',n));
var t='  dx='+d.dx.toFixed(0)+' dy='+d.dy.toFixed(0);if(d.dw!==0||d.dh!==0)t+='  dw='+d.dw.toFixed(0)+' dh='+d.dh.toFixed(0);
r.appendChild(document.createTextNode(t));list.appendChild(r);});code.textContent=codeText();}
refresh();
window.__zkDevCode=codeText;window.__zkDevDeltas=function(){var o={};order.forEach(function(n){o[n]=deltas[n];});return JSON.stringify(o,null,2);};
function px(v){var f=parseFloat(v);return isNaN(f)?0:f;}
function translateOf(e){var t=e.getAttribute('transform')||'';var m=/translate\(\s*([-0-9.eE+]+)[ ,]*([-0-9.eE+]*)\s*\)/.exec(t);
return m?{x:parseFloat(m[1])||0,y:parseFloat(m[2])||0,rest:t.replace(m[0],'').trim()}:{x:0,y:0,rest:t.trim()};}
root.querySelectorAll('[data-zk-name]').forEach(function(e){var name=e.getAttribute('data-zk-name');if(!name)return;
e.style.cursor='move';var isBox=e.tagName==='DIV';
if(isBox){var f=e.querySelector('iframe');if(f)f.style.pointerEvents='none';}
if(e.namespaceURI==='http://www.w3.org/2000/svg')e.setAttribute('pointer-events','all');
e.addEventListener('mouseenter',function(){var g=e.getAttribute('data-zk-grp');status.textContent=g?name+'  \u00b7  linked group: '+g:name;});
e.addEventListener('mouseleave',function(){status.textContent='';});
e.addEventListener('mousedown',function(ev){if(ev.button!==0)return;ev.preventDefault();ev.stopPropagation();
var sx=ev.clientX,sy=ev.clientY,st=isBox?{x:px(e.style.left),y:px(e.style.top)}:translateOf(e);
function mv(m){var dx=m.clientX-sx,dy=m.clientY-sy;
if(isBox){e.style.left=(st.x+dx)+'px';e.style.top=(st.y+dy)+'px';}
else{e.setAttribute('transform','translate('+(st.x+dx)+','+(st.y+dy)+')'+(st.rest?' '+st.rest:''));}
e.__zkLastDx=dx;e.__zkLastDy=dy;}
function up(){document.removeEventListener('mousemove',mv);document.removeEventListener('mouseup',up);
var dx=e.__zkLastDx||0,dy=e.__zkLastDy||0;if(dx!==0||dy!==0){var d=entry(name);d.dx+=dx;d.dy+=dy;refresh();}
e.__zkLastDx=0;e.__zkLastDy=0;}
document.addEventListener('mousemove',mv);document.addEventListener('mouseup',up);});
if(isBox&&e.hasAttribute('data-zk-w')&&e.hasAttribute('data-zk-h')){
var h=el('div','position:absolute;right:-5px;bottom:-5px;width:13px;height:13px;z-index:10;cursor:nwse-resize;background:linear-gradient(135deg,#3987e5,#9085e9);border:2px solid #0a0a0f');
h.className='zk-dev-handle';e.appendChild(h);
h.addEventListener('mousedown',function(ev){ev.preventDefault();ev.stopPropagation();
var sx=ev.clientX,sy=ev.clientY,w0=parseFloat(e.style.width),h0=parseFloat(e.style.height);
if(isNaN(w0))w0=e.getBoundingClientRect().width;if(isNaN(h0))h0=e.getBoundingClientRect().height;
function mv(m){var nw=Math.max(8,w0+m.clientX-sx),nh=Math.max(8,h0+m.clientY-sy);e.style.width=nw+'px';e.style.height=nh+'px';h.__zkLastDw=nw-w0;h.__zkLastDh=nh-h0;}
function up(){document.removeEventListener('mousemove',mv);document.removeEventListener('mouseup',up);
var dw=h.__zkLastDw||0,dh=h.__zkLastDh||0;if(dw!==0||dh!==0){var d=entry(name);d.dw+=dw;d.dh+=dh;refresh();}
h.__zkLastDw=0;h.__zkLastDh=0;}
document.addEventListener('mousemove',mv);document.addEventListener('mouseup',up);});}});
var drag=null;head.addEventListener('mousedown',function(ev){if(ev.target===close)return;var r=panel.getBoundingClientRect();drag={x:ev.clientX-r.left,y:ev.clientY-r.top};ev.preventDefault();});
document.addEventListener('mousemove',function(ev){if(!drag)return;panel.style.left=(ev.clientX-drag.x)+'px';panel.style.top=(ev.clientY-drag.y)+'px';panel.style.right='auto';panel.style.bottom='auto';});
document.addEventListener('mouseup',function(){drag=null;});
close.addEventListener('click',function(){panel.style.display='none';});
bCopy.addEventListener('click',function(){var t=codeText();try{if(navigator.clipboard)navigator.clipboard.writeText(t).catch(function(){});}catch(e){}
bCopy.textContent='Copied!';setTimeout(function(){bCopy.textContent='Copy Python';},1200);});
bJson.addEventListener('click',function(){var b=new Blob([window.__zkDevDeltas()],{type:'application/json'});var a=document.createElement('a');a.href=URL.createObjectURL(b);a.download='canvas_layout.json';document.body.appendChild(a);a.click();a.remove();});
bReset.addEventListener('click',function(){location.reload();});
})();)JS";

}  // namespace

// The canvas is only read: drags live in the page, in a table of deltas keyed by element name, and
// come back as text the user copies or downloads. Each finished drag adds to its name's entry, so
// 10 px to the right and then 4 px back leave dx = 6 and one line, cv.nudge("a", 6.0, 0.0).
// Elements that share a name share that entry, and an element with an empty name cannot be
// dragged. A press without movement records nothing, and Reset reloads the page, which drops the
// edits.
std::string build_dev_page(const Canvas& c) {
  // The script runs as soon as the parser reaches it and waits for no load event. It looks up
  // zk-canvas-root and the data-zk-name elements once, so it has to stand after them; placed
  // earlier it would find no root and return without showing a panel. The id and the data-zk
  // attributes are shared with the canvas markup, so a rename has to be made on both sides.
  std::string snippet = "<script>";
  snippet += kOverlay;
  // The closing body tag is part of the text handed to insert_before_body_end, so a change to
  // either has to keep them agreed on who writes that tag. The script is meant to be the last
  // thing in the body.
  snippet += "</script></body>";
  // The flag window.__zkcvdev__ makes a second run of the script in the same window return at
  // once; otherwise two sets of listeners would count every drag twice. An iframe inside a named
  // box loses its pointer events, so that a press over a chart reaches the box instead of the
  // chart's own document. The move and release handlers sit on the document, not on the element,
  // which keeps a fast drag going after the pointer has left the element.
  return plot::html::transform_page_deep(build_canvas_page(c), plot::html::insert_before_body_end(snippet));
}

}  // namespace korv::canvas

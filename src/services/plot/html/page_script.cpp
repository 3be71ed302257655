/*
 * Holds the browser scripts of the HTML plot pages as raw string pieces and joins them, on first
 * use, into three texts kept for the life of the program. Two are the chart script, in an animated
 * and a still form, with the access pieces put in or left out by a build setting; the third places
 * the legend. In the browser the chart pieces form one function body: they gather the marks, set
 * up the tooltip, then attach listeners that work through shared variables. No piece is a script
 * on its own, so their order matters.
 */
#include "services/plot/html/page_script.hpp"

#include <string>

#include "services/plot/html/ink_script.hpp"
#include "services/plot/html/tick_script.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot::html {

namespace {

// The body follows "var data=<hover JSON>" inside one immediately invoked
// function that already holds `wrap`, `svg` and `data`. Everything that
// reaches the DOM from the page goes through esc() or textContent; only the
// slot's `html` member is markup on purpose. It is kept in pieces because the
// earlier build's script is the same without its access steps.
constexpr std::string_view kScript1 = R"KJS(;

var dpts=Array.prototype.slice.call(svg.querySelectorAll('[data-idx]'));
var tipIdxs=[],tipEls=[],tipPos=0,lastE=null;
var dragging=false,moved=false,dsx=0,dsy=0,pinned=false;
var origVB='',origTicksX=null,origTicksY=null,dblZoomed=false;
var ov=wrap.querySelector('.zk-sel-ov'),panel=wrap.querySelector('.zk-cpanel');
var selGen=0;
function each(list,fn){Array.prototype.forEach.call(list,fn);}
function idxOf(el){return parseInt(el.getAttribute('data-idx'),10);}
function hide(){tip.classList.remove('zk-vis','zk-pin');tipIdxs=[];tipEls=[];}
)KJS";

// The delay per mark is the smaller of the step and 600 ms shared over the gaps between marks.
// With the opening stagger(18), 11 marks keep 18 ms and the last starts at 180 ms; 101 marks get
// 600/100 = 6 ms and the last starts at 600 ms. The cap takes hold from 35 marks, where 600/34 is
// about 17.6. One mark takes the step itself, which avoids a division by zero. reAnim() clears
// each mark's inline animation before it calls stagger() again, so the reduced-motion case has to
// write 'none' on every call.
constexpr std::string_view kMotion = R"KJS(// The entrance spans at most 0.6 s however many marks there are, and a
// reader who asks for reduced motion gets none.
var still=!!(window.matchMedia&&window.matchMedia('(prefers-reduced-motion: reduce)').matches);
function stagger(step){
  var d=dpts.length>1?Math.min(step,600/(dpts.length-1)):step;
  dpts.forEach(function(el,i){
    if(still)el.style.animation='none';
    else el.style.animationDelay=(i*d)+'ms';
  });
}
)KJS";

// A page of many marks has no entrance: its style holds every mark still.
constexpr std::string_view kStillMotion = R"KJS(function stagger(){}
)KJS";

// lineIdx() turns the pointer into the polyline's own coordinates and takes the vertex nearest in
// x; the 1e-6 share of the y distance only settles near ties. With data-idx 20 and the third
// vertex nearest it returns 22. lineSlot() takes the 20 off again, reads data-pts entry 2 and, for
// data-card '1,5', series name 1 and x name 7. An index outside the line gives null, which lets
// getSlot() try the next mark. cardNames() keeps the parsed names on the svg element, so a later
// change to the attributes is not seen; bad JSON empties both lists.
constexpr std::string_view kScript1b = R"KJS(// A polyline carrying data-pts is one mark for all its points; its hover
// index is that of its first point. Its svg holds the x names and the
// series names once; data-card gives the line's series and the place of
// its first point among the names, and the card composes the two.
function isLine(el){return el.tagName.toLowerCase()==='polyline'&&el.hasAttribute('data-pts');}
function lineIdx(el,cx,cy){
  var k=idxOf(el),m=el.getScreenCTM(),ps=el.points;
  if(!m||!ps||!ps.numberOfItems)return k;
  var q=toUser(cx,cy,m.inverse()),best=0,bd=Infinity;
  for(var i=0;i<ps.numberOfItems;i++){
    var pt=ps.getItem(i),d=Math.abs(pt.x-q.x)+1e-6*Math.abs(pt.y-q.y);
    if(d<bd){bd=d;best=i;}
  }
  return k+best;
}
function lineSlot(el,idx){
  var vs=el.getAttribute('data-pts').split(','),k=idx-idxOf(el);
  if(!(k>=0&&k<vs.length))return null;
  var c=(el.getAttribute('data-card')||'').split(','),nm=cardNames(el),sn=nm.s[+c[0]],lb=nm.x[+c[1]+k];
  lb=lb==null?'':String(lb);
  if(sn!=null&&sn!=='')lb=sn+' \u2014 '+lb;
  return {title:lb!==''?lb:'Point '+(idx+1),kv:[['Valeur',own(vs[k])]]};
}
// A cell's data-card gives its row among the svg's series names and its
// column among its x names: "row \u2014 column".
function cellName(el,cd){
  var q=cd.split(','),nm=cardNames(el),rn=nm.s[+q[0]],cn=nm.x[+q[1]];
  rn=rn==null?'':String(rn);cn=cn==null?'':String(cn);
  return rn!==''&&cn!==''?rn+' \u2014 '+cn:rn+cn;
}
function cardNames(el){
  var o=el.ownerSVGElement||svg;
  if(o.__zkNames===undefined){
    var g=o.querySelector('[data-names]'),x=[],s=[];
    if(g)try{x=JSON.parse(g.getAttribute('data-names')||'[]');s=JSON.parse(g.getAttribute('data-series-names')||'[]');}
    catch(_){x=[];s=[];}
    o.__zkNames={x:x,s:s};
  }
  return o.__zkNames;
}

)KJS";

// Roles, labels and one tab stop for the marks; arrow keys move between them.
constexpr std::string_view kMarkAccess = R"KJS(dpts.forEach(function(el,i){
  el.setAttribute('tabindex',i===0?'0':'-1');
  if(!el.hasAttribute('role'))el.setAttribute('role','img');
  var lb=el.getAttribute('data-lbl'),v=el.getAttribute('data-v');
  var x=el.getAttribute('data-x'),y=el.getAttribute('data-y'),al;
  if(lb!==null||v!==null)al=(lb||'')+(v!==null?' '+v:'');
  else if(x!==null||y!==null)al='x '+(x||'')+', y '+(y||'');
  else al='Data point '+(i+1);
  el.setAttribute('aria-label',al.trim());
});

)KJS";

// The same for a page of many marks, where attributes on every mark at
// start would hold the tab: the first mark is the tab stop, and a mark takes
// its role and label when focus reaches it.
constexpr std::string_view kLazyMarkAccess = R"KJS(function markAccess(el){
  if(el.hasAttribute('aria-label'))return;
  if(!el.hasAttribute('role'))el.setAttribute('role','img');
  var lb=el.getAttribute('data-lbl'),v=el.getAttribute('data-v');
  var x=el.getAttribute('data-x'),y=el.getAttribute('data-y'),al;
  if(lb!==null||v!==null)al=(lb||'')+(v!==null?' '+v:'');
  else if(x!==null||y!==null)al='x '+(x||'')+', y '+(y||'');
  else al='Data point '+(dpts.indexOf(el)+1);
  el.setAttribute('aria-label',al.trim());
}
if(dpts.length){dpts[0].setAttribute('tabindex','0');markAccess(dpts[0]);}
svg.addEventListener('focusin',function(e){if(dpts.indexOf(e.target)>=0)markAccess(e.target);});

)KJS";

// One listener serves the marks by looking the event target up in dpts; keys pressed elsewhere in
// the svg are left alone. Steps wrap round: with 5 marks, right from 4 gives (4+1)%5 = 0, and left
// from 0 gives (0-1+5)%5 = 4, where the added n is needed because % keeps a negative sign in
// JavaScript. preventDefault() comes after the switch, so Tab and Escape keep their meaning while
// arrows, Home and End do not scroll the page. The new mark gets tabindex 0 before focus(), since
// on a still page it may have had none and could not take focus.
constexpr std::string_view kMarkKeys = R"KJS(if(dpts.length)svg.addEventListener('keydown',function(e){
  var i=dpts.indexOf(e.target),n=dpts.length,j;
  if(i<0)return;
  switch(e.key){
    case 'ArrowRight':case 'ArrowDown':j=(i+1)%n;break;
    case 'ArrowLeft':case 'ArrowUp':j=(i-1+n)%n;break;
    case 'Home':j=0;break;
    case 'End':j=n-1;break;
    default:return;
  }
  e.preventDefault();
  dpts[i].setAttribute('tabindex','-1');
  dpts[j].setAttribute('tabindex','0');
  dpts[j].focus();
});

)KJS";

// The tooltip is looked up by id first, so several charts in one document share a single div. It
// hangs from the body and not from the wrapper: placeTip() gives it page coordinates, and the
// wrapper's mouseleave handler has to ask whether the pointer went into the tooltip before hiding
// it. hide() stands in an earlier piece but reads tip only when a listener calls it, by which time
// this assignment has run.
constexpr std::string_view kScript2 = R"KJS(var tip=document.getElementById('zk-tip');
if(!tip){tip=document.createElement('div');tip.id='zk-tip';document.body.appendChild(tip);}
)KJS";

// The tooltip is announced as a live status.
constexpr std::string_view kTipAccess = R"KJS(tip.setAttribute('role','status');
tip.setAttribute('aria-live','polite');
tip.setAttribute('aria-atomic','true');
)KJS";

// getSlot() looks for a card in a fixed order: the entry in data, the hovered mark, then the first
// mark of that index; null makes renderTip() hide the tooltip. esc() replaces ampersands first,
// otherwise the one in a new entity would be escaped again. num() tests for blank text because
// Number('') is 0 and would pass as data. placeTip() flips at the right edge: in an unscrolled
// 1000 px window, with pageX 900 and a 220 px tooltip, 916+220 exceeds 994, so x becomes
// 900-220-16 = 664. renderTip() binds the arrows each time because innerHTML replaces them.
constexpr std::string_view kScript3 = R"KJS(
function esc(s,q){
  s=String(s).replace(/&/g,'&amp;').replace(/</g,'&lt;');
  return q?s.replace(/"/g,'&quot;'):s;
}

function cardHTML(s){
  var h='';
  if(s.title)h+='<div class="zk-head">'+esc(s.title)+'</div>';
  if(s.kv&&s.kv.length){
    h+='<div class="zk-body">';
    for(var i=0;i<s.kv.length;i++){
      var p=s.kv[i]||[];
      h+='<div class="zk-row"><span class="zk-key">'+esc(p[0])+'</span><span class="zk-val">'+esc(p[1])+'</span></div>';
    }
    h+='</div>';
  }
  var im=s.image;
  if(!im&&s.imgIdx!=null&&typeof _hsImgs!=='undefined'&&_hsImgs)im=_hsImgs[s.imgIdx];
  if(im)h+='<img src="'+esc(im,1)+'" alt="" loading="lazy">';
  if(s.video)h+='<video src="'+esc(s.video,1)+'" controls muted playsinline></video>';
  if(s.html)h+='<div class="zk-html">'+s.html+'</div>';
  return h;
}

function placeTip(e){
  var sx=window.pageXOffset||0,sy=window.pageYOffset||0;
  var W=window.innerWidth,H=window.innerHeight;
  var tw=tip.offsetWidth||220,th=tip.offsetHeight||60;
  var x=e.pageX+16,y=e.pageY-14;
  if(x+tw>sx+W-6)x=e.pageX-tw-16;
  if(x<sx+4)x=sx+4;
  if(y<sy+6)y=e.pageY+20;
  if(y+th>sy+H-6)y=sy+H-th-6;
  tip.style.left=x+'px';
  tip.style.top=y+'px';
}

function num(t){return t===null||String(t).trim()===''?NaN:Number(t);}
// A value attribute holds the data's own digits: the card shows them as
// written, and a text that is no number as it is.
function own(t){return isFinite(num(t))?String(t).trim():t;}

// Attribute names arrive lower-cased; kvKeys lists the keys as written.
function kvName(k){
  if(typeof kvKeys!=='undefined'&&kvKeys)for(var i=0;i<kvKeys.length;i++)if(String(kvKeys[i]).toLowerCase()===k)return String(kvKeys[i]);
  return k;
}

// Marks of one index may stand for different items (a pie's slices in a
// grid of pies, the points of one box): the card is read from the mark
// hovered where it carries one, else from the first mark of the index (an
// item's icons share their group's card).
var cardAttrs=['data-lbl','data-card','data-x','data-y','data-v','data-z'];
function carriesCard(el){
  for(var i=0;i<cardAttrs.length;i++)if(el.hasAttribute(cardAttrs[i]))return true;
  for(var j=0;j<el.attributes.length;j++)if(el.attributes[j].name.indexOf('data-kv-')===0)return true;
  return false;
}
function getSlot(idx,mk){
  if(data&&data[idx]!=null&&typeof data[idx]==='object')return data[idx];
  var el=null;
  if(mk){
    if(isLine(mk)){var ms=lineSlot(mk,idx);if(ms)return ms;}
    else if(idxOf(mk)===idx&&carriesCard(mk))el=mk;
  }
  for(var i=0;!el&&i<dpts.length;i++){
    if(isLine(dpts[i])){var ls=lineSlot(dpts[i],idx);if(ls)return ls;continue;}
    if(idxOf(dpts[i])===idx){el=dpts[i];break;}
  }
  if(!el)return null;
  function a(n){return el.getAttribute(n);}
  var x=a('data-x'),y=a('data-y'),v=a('data-v'),r=a('data-r'),c=a('data-c'),z=a('data-z'),kv=[];
  if(x!==null)kv.push(['X',own(x)]);
  if(y!==null)kv.push(['Valeur',own(y)]);
  else if(v!==null){
    kv.push(['Valeur',own(v)]);
    if(r)kv.push(['Ligne',r]);
    if(c)kv.push(['Colonne',c]);
  }
  if(z!==null)kv.push(['Z',own(z)]);
  each(el.attributes,function(at){
    if(at.name.indexOf('data-kv-')===0)kv.push([kvName(at.name.slice(8)),at.value]);
  });
  var lb=a('data-lbl'),cd=a('data-card'),t;
  if(lb)t=lb;
  else if(cd!==null)t=cellName(el,cd);
  else if(v!==null&&r!==null)t=r+' \u00d7 '+(c||'');
  if(!t)t='Point '+(idx+1);
  return {title:t,kv:kv};
}

function renderTip(){
  var s=tipIdxs.length?getSlot(tipIdxs[tipPos],tipEls[tipPos]):null;
  if(!s){tip.classList.remove('zk-vis');return;}
  var h=cardHTML(s),n=tipIdxs.length;
  if(n>1){
    h+='<div class="zk-nav"><span class="zk-nav-btn'+(tipPos===0?' zk-nav-dis':'')+'" data-d="-1">&#8249;</span>'+
      '<span class="zk-nav-ctr">'+(tipPos+1)+' / '+n+'</span>'+
      '<span class="zk-nav-btn'+(tipPos===n-1?' zk-nav-dis':'')+'" data-d="1">&#8250;</span></div>';
  }
  tip.innerHTML=h;
  tip.classList.add('zk-vis');
  tip.classList.toggle('zk-pin',pinned);
  if(lastE)placeTip(lastE);
  each(tip.querySelectorAll('.zk-nav > .zk-nav-btn:not(.zk-nav-dis)'),function(b){
    b.addEventListener('click',function(e){
      e.stopPropagation();
      var p=tipPos+parseInt(b.getAttribute('data-d'),10);
      if(p>=0&&p<tipIdxs.length){tipPos=p;renderTip();}
    });
  });
}

// Hover indices under a client point, topmost first; only marks inside
// this chart's wrapper count. out.els holds the topmost mark of each.
function hitTest(cx,cy){
  var els=document.elementsFromPoint(cx,cy),out=[];
  out.els=[];
  for(var i=0;i<els.length;i++){
    var el=els[i],found=null;
    if(el===tip||tip.contains(el))continue;
    for(var n=el;n&&n.nodeType===1&&n!==document.body;n=n.parentNode){
      if(!found&&n.hasAttribute('data-idx'))found=n;
      if(n===wrap){
        if(found){var k=isLine(found)?lineIdx(found,cx,cy):idxOf(found);if(!isNaN(k)&&out.indexOf(k)<0){out.push(k);out.els.push(found);}}
        break;
      }
    }
  }
  return out;
}

)KJS";

// A focused mark shows its tooltip.
constexpr std::string_view kFocusTip = R"KJS(dpts.forEach(function(el){
  el.addEventListener('focus',function(){
    tipIdxs=[idxOf(el)];tipEls=[el];tipPos=0;
    renderTip();
    var r=el.getBoundingClientRect();
    if(tip.classList.contains('zk-vis'))
      placeTip({pageX:r.left+r.width/2+(window.pageXOffset||0),pageY:r.top+(window.pageYOffset||0)});
  });
  // A hidden tooltip cannot stay pinned, or hovering would stay dead.
  el.addEventListener('blur',function(){pinned=false;hide();});
});

)KJS";

// The same through one pair of listeners on the svg, for a page of many marks.
constexpr std::string_view kSharedFocusTip = R"KJS(svg.addEventListener('focusin',function(e){
  var el=e.target;
  if(dpts.indexOf(el)<0)return;
  tipIdxs=[idxOf(el)];tipEls=[el];tipPos=0;
  renderTip();
  var r=el.getBoundingClientRect();
  if(tip.classList.contains('zk-vis'))
    placeTip({pageX:r.left+r.width/2+(window.pageXOffset||0),pageY:r.top+(window.pageYOffset||0)});
});
svg.addEventListener('focusout',function(e){if(dpts.indexOf(e.target)>=0){pinned=false;hide();}});

)KJS";

// select() keeps marks whose centre lies in the dragged box and works from the unzoomed view, so
// repeated zooms do not add up. In view 0 0 800 500, marks spanning x 300 to 500 and y 200 to 300
// get left padding max(0.12*200, 0.7*300) = 210, right 150, top 140 and bottom 160: the new view
// is 90 60 560 400. beginZoom() runs before curVB() so that origVB is fresh. Marks are hidden 300
// ms later, after the shrink; each selection and clearSel() raise selGen, so an older timer cannot
// hide a mark that is shown again.
constexpr std::string_view kScript4 = R"KJS(wrap.addEventListener('mouseleave',function(e){
  if(pinned)return;
  var rt=e.relatedTarget;
  if(rt&&(rt===tip||tip.contains(rt)))return;
  hide();
});

wrap.addEventListener('mousemove',function(e){
  if(dragging||pinned)return;
  lastE=e;
  var h=hitTest(e.clientX,e.clientY);
  if(!h.length){hide();return;}
  if(h.length===tipIdxs.length&&h.every(function(k,i){return k===tipIdxs[i]&&h.els[i]===tipEls[i];})){placeTip(e);return;}
  tipIdxs=h;tipEls=h.els;tipPos=0;
  renderTip();
});

wrap.addEventListener('mousedown',function(e){
  if(e.button!==0)return;
  if((panel&&panel.contains(e.target))||tip.contains(e.target))return;
  var r=wrap.getBoundingClientRect();
  dragging=true;moved=false;
  dsx=e.clientX-r.left;dsy=e.clientY-r.top;
  if(ov)ov.setAttribute('style','display:none;position:absolute;pointer-events:none;border:2px solid #6366F1;background:rgba(99,102,241,.12);box-sizing:border-box;border-radius:3px;z-index:10');
  e.preventDefault();
});

document.addEventListener('mousemove',function(e){
  if(!dragging)return;
  var r=wrap.getBoundingClientRect(),cx=e.clientX-r.left,cy=e.clientY-r.top;
  if(!moved){
    if(Math.abs(cx-dsx)<8&&Math.abs(cy-dsy)<8)return;
    moved=true;pinned=false;hide();
  }
  if(!ov)return;
  ov.style.display='block';
  ov.style.left=Math.min(dsx,cx)+'px';
  ov.style.top=Math.min(dsy,cy)+'px';
  ov.style.width=Math.abs(cx-dsx)+'px';
  ov.style.height=Math.abs(cy-dsy)+'px';
});

function toUser(x,y,inv){
  var p=svg.createSVGPoint();p.x=x;p.y=y;
  return p.matrixTransform(inv);
}

function svgRect(el){
  // Marks that are not rendered have no box and count as outside.
  if(!el.getClientRects().length)return null;
  var m=svg.getScreenCTM(),cr=el.getBoundingClientRect();
  if(m&&(cr.width||cr.height)){
    var inv=m.inverse(),a=toUser(cr.left,cr.top,inv),b=toUser(cr.right,cr.bottom,inv);
    return {x:Math.min(a.x,b.x),y:Math.min(a.y,b.y),w:Math.abs(b.x-a.x),h:Math.abs(b.y-a.y)};
  }
  try{var bb=el.getBBox();return {x:bb.x,y:bb.y,w:bb.width,h:bb.height};}catch(_){return null;}
}

function curVB(){
  var s=origVB||svg.getAttribute('viewBox')||'0 0 800 500';
  var a=s.split(/[\s,]+/).filter(function(t){return t!=='';}).map(Number);
  if(a.length<4||!a.slice(0,4).every(isFinite))a=[0,0,800,500];
  return {x:a[0],y:a[1],w:a[2],h:a[3]};
}

// The view and ticks to return to are taken when a zoom starts from the
// unzoomed state, so that edits made after load (a legend placed beside the
// chart, re-laid ticks) survive a reset.
var vbZoomed=false;
function beginZoom(){
  if(vbZoomed)return;
  vbZoomed=true;
  origVB=svg.getAttribute('viewBox')||'';
  origTicksX=origTicksY=null;
  captureTicks();
}

function animateVB(vb){
  svg.style.transition='all 0.5s cubic-bezier(.4,0,.2,1)';
  svg.setAttribute('viewBox',vb.x+' '+vb.y+' '+vb.w+' '+vb.h);
}

function captureTicks(){
  if(origTicksX)return;
  function cap(cls,axis){
    var out=[];
    each(svg.querySelectorAll('.'+cls),function(el){
      var p=parseFloat(el.getAttribute(axis)),t=el.textContent;
      if(isFinite(p)){var o={el:el,v:tickNum(t),t:t};o[axis]=p;out.push(o);}
    });
    return out;
  }
  origTicksX=cap('zk-xt','x');
  origTicksY=cap('zk-yt','y');
}

function linFit(ticks,axis){
  if(!ticks||ticks.length<2)return null;
  var f=ticks[0],l=ticks[ticks.length-1];
  // A last tick that reads no number would turn every label into NaN.
  if(!isFinite(f.v)||!isFinite(l.v)||f[axis]===l[axis])return null;
  var m=(l.v-f.v)/(l[axis]-f[axis]);
  return {m:m,c:f.v-m*f[axis]};
}

function regenTicks(vb){
  captureTicks();
  var fx=linFit(origTicksX,'x'),fy=linFit(origTicksY,'y'),n;
  if(fx){
    n=origTicksX.length;
    origTicksX.forEach(function(t,i){
      var x=vb.x+(i+0.5)/n*vb.w;
      var v=fx.m*x+fx.c;
      t.el.setAttribute('x',x);t.el.textContent=tickText(v,v.toFixed(2),t.el);
    });
  }
  if(fy){
    n=origTicksY.length;
    origTicksY.forEach(function(t,j){
      var y=vb.y+vb.h-(j+0.5)/n*vb.h;
      var v=fy.m*y+fy.c;
      t.el.setAttribute('y',y);t.el.textContent=tickText(v,v.toFixed(2),t.el);
    });
  }
}

function restoreTicks(){
  if(!origTicksX)return;
  origTicksX.forEach(function(t){t.el.setAttribute('x',t.x);t.el.textContent=t.t;});
  origTicksY.forEach(function(t){t.el.setAttribute('y',t.y);t.el.textContent=t.t;});
}

function resetVB(){
  vbZoomed=false;
  svg.style.transition='all 0.45s cubic-bezier(.4,0,.2,1)';
  // Without a view box of its own the svg goes back to having none.
  if(origVB)svg.setAttribute('viewBox',origVB);else svg.removeAttribute('viewBox');
  restoreTicks();
  setTimeout(function(){svg.style.transition='';},500);
}

function reAnim(){
  dpts.forEach(function(el){el.style.animation='none';el.style.filter='';});
  void svg.getBoundingClientRect();
  dpts.forEach(function(el){el.style.animation='';});
  stagger(14);
}

function clearSel(){
  selGen++;
  if(panel)panel.style.display='none';
  resetVB();
  dpts.forEach(function(el){
    var s=el.style;
    s.display='';s.opacity='';s.stroke='';s.strokeWidth='';s.filter='';
    s.transform='';s.transition='';s.transformBox='';s.transformOrigin='';
  });
  reAnim();
}

function mean(a){var s=0;for(var i=0;i<a.length;i++)s+=a[i];return s/a.length;}
function sdev(a){var m=mean(a),s=0;for(var i=0;i<a.length;i++)s+=(a[i]-m)*(a[i]-m);return Math.sqrt(s/a.length);}

function select(x0,y0,x1,y1){
  var m=svg.getScreenCTM();
  if(!m)return;
  var inv=m.inverse(),r=wrap.getBoundingClientRect();
  var a=toUser(r.left+x0,r.top+y0,inv),b=toUser(r.left+x1,r.top+y1,inv);
  var ux0=Math.min(a.x,b.x),ux1=Math.max(a.x,b.x),uy0=Math.min(a.y,b.y),uy1=Math.max(a.y,b.y);
  var sel=[],boxes=[];
  dpts.forEach(function(el){
    var bx=svgRect(el);
    if(!bx)return;
    var cx=bx.x+bx.w/2,cy=bx.y+bx.h/2;
    if(cx>=ux0&&cx<=ux1&&cy>=uy0&&cy<=uy1){sel.push(el);boxes.push(bx);}
  });
  if(!sel.length)return;
  beginZoom();
  var gen=++selGen;
  dpts.forEach(function(el){
    var s=el.style;
    if(sel.indexOf(el)>=0){s.stroke='#6366F1';s.strokeWidth='2.5';s.opacity='';s.transform='';return;}
    s.transformBox='fill-box';s.transformOrigin='center';
    s.transition='transform 0.28s cubic-bezier(.4,0,.2,1),opacity 0.28s';
    s.transform='scale(0,0)';s.opacity='0';
    setTimeout(function(){if(gen!==selGen)return;s.display='none';s.transition='';},300);
  });
  var mnx=Infinity,mny=Infinity,mxx=-Infinity,mxy=-Infinity;
  boxes.forEach(function(bx){
    mnx=Math.min(mnx,bx.x);mny=Math.min(mny,bx.y);
    mxx=Math.max(mxx,bx.x+bx.w);mxy=Math.max(mxy,bx.y+bx.h);
  });
  var vb=curVB();
  var axL=mnx-vb.x,axT=mny-vb.y,axR=vb.x+vb.w-mxx,axB=vb.y+vb.h-mxy;
  var sw=mxx-mnx||1,sh=mxy-mny||1;
  var pl=Math.max(0.12*sw,axL>0?0.7*axL:0.12*sw);
  var pr=Math.max(0.08*sw,axR>0?0.5*axR:0.08*sw);
  var pt=Math.max(0.12*sh,axT>0?0.7*axT:0.12*sh);
  var pb=Math.max(0.20*sh,axB>0?0.8*axB:0.20*sh);
  var nvb={x:mnx-pl,y:mny-pt,w:(mxx+pr)-(mnx-pl),h:(mxy+pb)-(mny-pt)};
  animateVB(nvb);
  regenTicks(nvb);
  if(!panel)return;
  var xs=[],ys=[];
  sel.forEach(function(el){
    var x=num(el.getAttribute('data-x')),y=num(el.getAttribute('data-y'));
    if(isFinite(x))xs.push(x);
    if(isFinite(y))ys.push(y);
  });
  var h='<span style="color:#6366F1;font-weight:700">'+sel.length+' pts</span>';
  if(xs.length&&ys.length){
    h+=' &middot; X&#772; <b>'+mean(xs).toFixed(2)+'</b> &plusmn;'+sdev(xs).toFixed(2);
    h+=' &middot; Y&#772; <b>'+mean(ys).toFixed(2)+'</b> &plusmn;'+sdev(ys).toFixed(2);
  }
  h+=' <span class="zk-cls-x">&#10005;</span>';
  panel.innerHTML=h;
  panel.style.display='block';
  panel.querySelector('.zk-cls-x').addEventListener('click',clearSel);
}

document.addEventListener('mouseup',function(e){
  if(!dragging)return;
  dragging=false;
  if(ov)ov.style.display='none';
  if(!moved){
    var h=hitTest(e.clientX,e.clientY);
    if(h.length){pinned=true;lastE=e;tipIdxs=h;tipEls=h.els;tipPos=0;renderTip();}
    else{pinned=false;hide();}
    return;
  }
  var r=wrap.getBoundingClientRect(),ex=e.clientX-r.left,ey=e.clientY-r.top;
  var x0=Math.min(dsx,ex),x1=Math.max(dsx,ex),y0=Math.min(dsy,ey),y1=Math.max(dsy,ey);
  if(x1-x0<8&&y1-y0<8)return;
  select(x0,y0,x1,y1);
});

function endDblZoom(filters){
  dblZoomed=false;
  resetVB();
  dpts.forEach(function(el){
    var s=el.style;
    s.opacity='';s.display='';s.transform='';s.transition='';
    if(filters)s.filter='';
  });
  reAnim();
}

document.addEventListener('keydown',function(e){
  if(e.key!=='Escape')return;
  if(dblZoomed)endDblZoom(false);
  if(pinned){pinned=false;hide();}
});

svg.addEventListener('dblclick',function(e){
  if(dblZoomed){endDblZoom(true);return;}
  var mk=null;
  for(var n=e.target;n&&n!==svg&&n.nodeType===1;n=n.parentNode){
    if(n.hasAttribute('data-idx')){mk=n;break;}
  }
  if(!mk)return;
  e.stopPropagation();
  var bx=svgRect(mk);
  if(!bx)return;
  beginZoom();
  var pad=1.5*Math.max(bx.w,bx.h)+30,k=idxOf(mk);
  dpts.forEach(function(el){
    if(idxOf(el)===k){el.style.opacity='1';el.style.filter='drop-shadow(0 0 6px rgba(99,102,241,.45))';}
    else el.style.display='none';
  });
  var vb=curVB();
  var nvb={x:Math.max(vb.x,bx.x-pad),y:Math.max(vb.y,bx.y-pad),w:Math.min(vb.w,bx.w+2*pad),h:Math.min(vb.h,bx.h+2*pad)};
  animateVB(nvb);
  regenTicks(nvb);
  dblZoomed=true;
});

var legends=svg.querySelectorAll('[data-legend]');

function zkRescale(){
  var zk=svg.getAttribute('data-zk');
  if(!zk)return;
  var q=zk.split(',').map(Number),pL=q[0],pT=q[1],pW=q[2],pH=q[3];
  if(q.length<4||!q.slice(0,4).every(isFinite))return;
  // Marks of a series that is shrinking away still display for a moment;
  // they must not hold the scale.
  var off=Object.create(null);
  each(legends,function(g){if(g.getAttribute('data-hidden')==='1'&&g.hasAttribute('data-series'))off[g.getAttribute('data-series')]=1;});
  function on(el){
    if(el.style.display==='none')return false;
    var se=el.getAttribute('data-series');
    return se===null||el.hasAttribute('data-legend')||!off[se];
  }
  function pick(sel){return Array.prototype.filter.call(svg.querySelectorAll(sel),on);}
  var lines=pick('[data-pts]'),circles=pick('circle[data-y]'),rects=pick('rect[data-y],rect[data-v]');
  var vals=[],ptsOf=[];
  lines.forEach(function(el){
    var vs=el.getAttribute('data-pts').split(',').map(parseFloat).filter(isFinite);
    ptsOf.push(vs);
    vs.forEach(function(v){vals.push(v);});
  });
  function rectVal(el){return parseFloat(el.hasAttribute('data-y')?el.getAttribute('data-y'):el.getAttribute('data-v'));}
  circles.forEach(function(el){var v=parseFloat(el.getAttribute('data-y'));if(isFinite(v))vals.push(v);});
  rects.forEach(function(el){var v=rectVal(el);if(isFinite(v))vals.push(v);});
  if(!vals.length)return;
  var mn=Infinity,mx=-Infinity;
  vals.forEach(function(v){if(v<mn)mn=v;if(v>mx)mx=v;});
  if(mn>0)mn=0;
  var rg=mx-mn;
  if(rg<1e-12)rg=1;
  function Y(v){return pT+Math.round((1-(v-mn)/rg)*pH);}
  lines.forEach(function(el,k){
    if(el.tagName.toLowerCase()!=='polyline')return;
    var vs=ptsOf[k],sx=pW/Math.max(vs.length-1,1),p=[];
    vs.forEach(function(v,i){p.push((pL+Math.round(i*sx))+','+Y(v));});
    el.setAttribute('points',p.join(' '));
  });
  circles.forEach(function(el){var v=parseFloat(el.getAttribute('data-y'));if(isFinite(v))el.setAttribute('cy',Y(v));});
  var base=mn===0?pT+pH:Y(0);
  rects.forEach(function(el){
    var v=rectVal(el);
    if(!isFinite(v))return;
    var yv=Y(v);
    if(v>=0){el.setAttribute('y',yv);el.setAttribute('height',Math.max(1,base-yv));}
    else{el.setAttribute('y',base);el.setAttribute('height',Math.max(1,yv-base));}
  });
  var yt=svg.querySelectorAll('.zk-yt'),nT=yt.length;
  if(nT>1){
    each(yt,function(el,i){
      var v=mn+i/(nT-1)*rg;
      el.textContent=tickText(v,v>=1000?String(Math.round(v)):v.toFixed(2),el);
      el.setAttribute('y',pT+Math.round((1-i/(nT-1))*pH)+3);
    });
    each(svg.querySelectorAll('.zk-gl'),function(el,j){
      var y=pT+Math.round((1-(j+1)/(nT-1))*pH);
      el.setAttribute('y1',y);el.setAttribute('y2',y);
    });
  }
}

each(legends,function(g){
  g.style.cursor='pointer';
  g.addEventListener('click',function(){
    var se=g.getAttribute('data-series');
    if(se===null)return;
    var ms=Array.prototype.filter.call(svg.querySelectorAll('[data-series]'),function(el){
      return el.getAttribute('data-series')===se&&!el.hasAttribute('data-legend');
    });
    if(g.getAttribute('data-hidden')==='1'){
      ms.forEach(function(el){
        var s=el.style;
        s.display='';s.opacity='';s.transform='';s.transformBox='';s.transformOrigin='';s.transition='';
      });
      g.style.opacity='';
      g.removeAttribute('data-hidden');
    }else{
      ms.forEach(function(el){
        var s=el.style;
        s.transformBox='fill-box';s.transformOrigin='center';
        s.transition='transform 0.3s cubic-bezier(.4,0,.2,1),opacity 0.3s';
        s.transform='scale(0,0)';s.opacity='0';
        // A second click within the delay shows the series again; leave it be.
        setTimeout(function(){if(g.getAttribute('data-hidden')!=='1')return;s.display='none';s.transition='';},320);
      });
      g.style.opacity='0.3';
      g.setAttribute('data-hidden','1');
    }
    zkRescale();
  });
});

origVB=svg.getAttribute('viewBox')||'';

stagger(18);
})();</script>)KJS";

// Bare script text; the decorations put window.__zk_legend_pos__ in front of
// it and ";</script>" after it. Labels enter the drawing as textContent.
constexpr std::string_view kLegendPlacementOpen = R"KJS((function(){)KJS";
// Entries come from the svg's own legend groups, else from the distinct data-lbl values. A row
// wraps by estimated width: with pL 50, w 900 and ten-letter labels each span is 10+4+80+10 = 104,
// so 8 fit up to 890 and three lines hold 24. Of 30 entries the 24th gives way to the tail text,
// leaving 23 and '+7 more'. When the chart is moved into its group, nextSibling is saved first,
// since appendChild() changes it. toggle() sets display none after 250 ms and calls relayout() at
// 260 ms, because shown() judges by display.
constexpr std::string_view kLegendPlacementScript = R"KJS(
if(window.__zkleg__)return;
window.__zkleg__=1;
var pos=window.__zk_legend_pos__;
if(pos!=='left'&&pos!=='top'&&pos!=='bottom')pos='right';
var svg=document.querySelector('svg');
if(!svg)return;
var NS='http://www.w3.org/2000/svg',IH=22,GAP=10,PAD=10,SW=10;
var zk=(svg.getAttribute('data-zk')||'').split(',').map(Number);
function zv(i,d){var v=zk[i];return v&&isFinite(v)?v:d;}
var pL=zv(0,50),pT=zv(1,36),pW=zv(2,700),pH=zv(3,360);
var w=parseFloat(svg.getAttribute('width'))||900,h=parseFloat(svg.getAttribute('height'))||480;
function each(list,fn){Array.prototype.forEach.call(list,fn);}
function shown(el){return el.style.display!=='none';}

var items=[],lg=svg.querySelectorAll('g[data-legend]');
if(lg.length){
  each(lg,function(g){
    var t=g.querySelector('text'),r=g.querySelector('rect');
    var se=g.getAttribute('data-series');
    items.push({lb:t?t.textContent:'',co:(r&&r.getAttribute('fill'))||'#888',se:se,byLabel:se===null});
    g.style.display='none';
  });
}else{
  var seen=Object.create(null);
  each(svg.querySelectorAll('[data-idx][data-lbl]'),function(el){
    var l=el.getAttribute('data-lbl');
    if(!l||seen[l])return;
    seen[l]=1;
    items.push({lb:l,co:el.getAttribute('fill')||el.getAttribute('stroke')||'#888',se:l,byLabel:true});
  });
}
if(!items.length)return;

var E='cubic-bezier(.22,1,.36,1)';
function tr(props){return props.map(function(p){return p+' .35s '+E;}).join(',')+',opacity .25s ease';}
var st=document.createElementNS(NS,'style');
st.textContent='svg rect[data-idx],svg circle[data-idx],svg line[data-idx],svg path[data-idx]{transition:'+tr(['x','y','width','height','cx','cy'])+'}'+
  'svg .zk-xt,svg .zk-yt,svg .zk-gl{transition:'+tr(['x','y','x1','x2','y1','y2'])+'}'+
  'g[data-leg-se]{transition:opacity .2s ease}'+
  '[data-idx][style*="display: none"]{opacity:0}';
svg.insertBefore(st,svg.firstChild);

var bars=svg.querySelectorAll('rect[data-idx][data-v]'),nb=bars.length,horiz=false,fill=0.7;
if(nb>0){
  var w0=parseFloat(bars[0].getAttribute('width'))||1,h0=parseFloat(bars[0].getAttribute('height'))||1;
  horiz=w0>1.5*h0;
  fill=horiz?Math.min(0.95,h0/(pH/nb)):Math.min(0.95,w0/(pW/nb));
}
// Ticks that name a category go with it; value ticks and series keys never
// match (a series "0" is no tick "0").
var catTicks=nb>0?(horiz?'.zk-yt':'.zk-xt'):'.zk-xt,.zk-yt';

var row=pos==='top'||pos==='bottom',EXTRA=0,EXTRAW=0;
// Where each entry goes: a row wraps at the page's edge into at most three
// lines, a column stops at the page's foot; a key longer than that ends with
// "+N more" (the entries left out keep their marks' cards).
function span(it){return SW+4+it.lb.length*8+GAP;}
var MOREW=80,keep=items.length,at=[],lines=1;
if(row){
  var ax=pL;
  for(var i=0;i<items.length;i++){
    if(ax>pL&&ax+span(items[i])>w-PAD){if(lines===3){keep=i;break;}lines++;ax=pL;}
    at.push([ax,lines-1]);ax+=span(items[i]);
  }
  while(keep<items.length&&keep>0&&at[keep-1][0]+span(items[keep-1])+MOREW>w-PAD&&at[keep-1][0]>pL)keep--;
  EXTRA=lines*IH+2*PAD;
}else{
  var fit=Math.floor((h-6-pT-IH)/(IH+GAP))+1;
  if(items.length>fit)keep=Math.max(0,fit-1);
  EXTRAW=70;
  items.slice(0,keep).forEach(function(it){EXTRAW=Math.max(EXTRAW,it.lb.length*8+SW+PAD+24);});
}

var body=document.createElementNS(NS,'g');
// The page's ground stays under the whole widened view: moved with the
// chart, it would leave the legend's strip bare, on whatever lies behind.
for(var nd=st.nextSibling,nx;nd;nd=nx){nx=nd.nextSibling;if(!(nd.classList&&nd.classList.contains('zk-bg')))body.appendChild(nd);}
if(pos==='top')body.setAttribute('transform','translate(0,'+EXTRA+')');
else if(pos==='left')body.setAttribute('transform','translate('+EXTRAW+',0)');
svg.appendChild(body);
if(row){svg.setAttribute('height',h+EXTRA);svg.setAttribute('viewBox','0 0 '+w+' '+(h+EXTRA));}
else{svg.setAttribute('width',w+EXTRAW);svg.setAttribute('viewBox','0 0 '+(w+EXTRAW)+' '+h);}

function fmt(v){return v>=1000?String(Math.round(v)):v.toFixed(2);}
function barVal(b){var v=parseFloat(b.getAttribute('data-v'));return isFinite(v)?v:0;}

function relayout(){
  var all=svg.querySelectorAll('rect[data-idx][data-v]');
  if(!all.length)return;
  var vis=Array.prototype.filter.call(all,shown);
  if(!vis.length)return;
  var maxV=0;
  vis.forEach(function(b){maxV=Math.max(maxV,barVal(b));});
  if(!(maxV>0))return;
  var nV=vis.length;
  if(!horiz){
    var nSW=pW/nV,nBW=Math.max(1,nSW*fill);
    vis.forEach(function(b,i){
      // Negative values have no place on this scale; an invalid negative
      // height would only log errors.
      var nH=Math.max(0,barVal(b)/maxV*pH);
      b.setAttribute('x',pL+i*nSW+(nSW-nBW)/2);
      b.setAttribute('width',nBW);
      b.setAttribute('height',nH);
      b.setAttribute('y',pT+pH-nH);
    });
    Array.prototype.filter.call(svg.querySelectorAll('.zk-xt'),shown).forEach(function(t,i){t.setAttribute('x',pL+i*nSW+nSW/2);});
    var yt=svg.querySelectorAll('.zk-yt'),nT=yt.length;
    each(yt,function(t,j){
      var f=nT>1?j/(nT-1):0;
      t.setAttribute('y',pT+pH-f*pH+4);
      t.textContent=tickText(f*maxV,fmt(f*maxV),t);
    });
    var gl=svg.querySelectorAll('.zk-gl'),G=gl.length;
    each(gl,function(l,g){
      var f=G>1?g/(G-1):0,y=pT+pH-f*pH;
      l.setAttribute('y1',y);l.setAttribute('y2',y);
    });
  }else{
    var nSH=pH/nV,nBH=Math.max(1,nSH*fill);
    vis.forEach(function(b,i){
      b.setAttribute('y',pT+i*nSH+(nSH-nBH)/2);
      b.setAttribute('height',nBH);
      b.setAttribute('x',pL);
      b.setAttribute('width',Math.max(0,barVal(b)/maxV*pW));
    });
    Array.prototype.filter.call(svg.querySelectorAll('.zk-yt'),shown).forEach(function(t,i){t.setAttribute('y',pT+i*nSH+nSH/2+4);});
    var xt=svg.querySelectorAll('.zk-xt'),nX=xt.length;
    each(xt,function(t,k){
      var f=nX>1?k/(nX-1):0;
      t.setAttribute('x',pL+f*pW);
      t.textContent=tickText(f*maxV,fmt(f*maxV),t);
    });
  }
}

var off=Object.create(null);
function setShown(el,show,key){
  if(show){
    el.style.display='';
    requestAnimationFrame(function(){if(!off[key])el.style.opacity='';});
  }else{
    el.style.opacity='0';
    // A click that shows the series again within the delay wins.
    setTimeout(function(){if(off[key])el.style.display='none';},250);
  }
}
function toggle(key,entry,byLabel){
  var hide=!off[key];
  off[key]=hide;
  // The renderer's own legend groups stay hidden for good.
  each(svg.querySelectorAll('[data-lbl],[data-series]'),function(el){
    if(el.hasAttribute('data-legend')||el.hasAttribute('data-leg-se'))return;
    if(el.getAttribute('data-lbl')===key||el.getAttribute('data-series')===key)setShown(el,!hide,key);
  });
  if(byLabel)each(svg.querySelectorAll(catTicks),function(t){if(t.textContent.trim()===key)setShown(t,!hide,key);});
  entry.style.opacity=hide?'0.35':'';
  if(hide)setTimeout(function(){if(off[key])relayout();},260);
  else requestAnimationFrame(relayout);
}

var x,y;
if(pos==='top'){x=pL;y=PAD+IH/2+4;}
else if(pos==='bottom'){x=pL;y=h+EXTRA-PAD-IH/2-(lines-1)*IH;}
else if(pos==='right'){x=w+PAD;y=pT+IH;}
else{x=PAD;y=pT+IH;}
var grp=document.createElementNS(NS,'g');
grp.setAttribute('class','zk-leg-grp');
// Legend texts read on the background they are drawn on.
var ink=zkInk(svg,'#374151');
var y0=y;
items.slice(0,keep).forEach(function(it,i){
  if(row){x=at[i][0];y=y0+at[i][1]*IH;}
  var key=it.se!==null&&it.se!==undefined?String(it.se):it.lb;
  var e=document.createElementNS(NS,'g');
  e.setAttribute('data-leg-se',key);
  e.style.cursor='pointer';
  var r=document.createElementNS(NS,'rect');
  r.setAttribute('x',x);r.setAttribute('y',y-SW/2);
  r.setAttribute('width',SW);r.setAttribute('height',SW);
  r.setAttribute('rx','2');r.setAttribute('fill',it.co);r.setAttribute('class','zk-leg-sw');
  var t=document.createElementNS(NS,'text');
  t.setAttribute('x',x+SW+4);t.setAttribute('y',y+4);
  t.setAttribute('font-family','-apple-system,Arial,sans-serif');
  t.setAttribute('font-size','11');t.setAttribute('fill',ink);
  t.setAttribute('class','zk-leg-tx');
  t.textContent=it.lb;
  e.appendChild(r);e.appendChild(t);
  e.addEventListener('click',function(){toggle(key,e,!!it.byLabel);});
  grp.appendChild(e);
  if(row)x+=span(it);else y+=IH+GAP;
});
if(keep<items.length){
  var mt=document.createElementNS(NS,'text');
  mt.setAttribute('x',x);mt.setAttribute('y',y+4);
  mt.setAttribute('font-family','-apple-system,Arial,sans-serif');
  mt.setAttribute('font-size','11');mt.setAttribute('fill',ink);
  mt.setAttribute('class','zk-leg-more');
  mt.textContent='+'+(items.length-keep)+' more';
  grp.appendChild(mt);
}
svg.appendChild(grp);
})())KJS";

}  // namespace

namespace {

// The script from its pieces; a still page takes the pieces that do no work
// per mark at start.
std::string assemble(bool still) {
  // One flag governs three groups: mark labels with their keys, the tooltip's live status, and the
  // tooltip on focus. They belong together, since the keys move focus between marks and the focus
  // piece then shows the card. The motion pieces and the numbered kScript pieces call nothing
  // these groups define, so hover, pinning and zoom do not depend on them.
  const bool access = build::page_forms().access;
  // Both forms must define stagger(): reAnim() and the end of kScript4 call it by name, so leaving
  // the piece out of a still page would raise a ReferenceError on load.
  const std::string_view motion = still ? kStillMotion : kMotion;
  // The full form writes role and label on every mark at load; the lazy one does so for the first
  // mark and for others as they get focus, skipping a mark that already has an aria-label. Both
  // number an unlabelled mark by its place in dpts, so the third reads 'Data point 3' either way.
  const std::string_view labels = still ? kLazyMarkAccess : kMarkAccess;
  // focus and blur do not bubble, which is why the full form needs listeners on each mark; focusin
  // and focusout do, so the shared form gets by with one pair on the svg and a dpts lookup. Either
  // way the tooltip is placed from the mark's box: in an unscrolled page a mark at left 100 and 20
  // wide gives pageX 110.
  const std::string_view focus = still ? kSharedFocusTip : kFocusTip;
  std::string s;
  // The sum covers the largest case, with the access pieces in, so the appends below do not
  // reallocate. A piece added to the appends belongs in this sum as well; forgetting it may cost a
  // reallocation but does not change the text.
  s.reserve(kScript1.size() + motion.size() + kScript1b.size() + kTickJs.size() + labels.size() + kMarkKeys.size() +
            kScript2.size() + kTipAccess.size() + kScript3.size() + focus.size() + kScript4.size());
  // kScript1 has to come first: its leading semicolon ends the data statement before it, and it
  // fills dpts, which later pieces walk over. kScript1b calls toUser() and own(), which stand in
  // later pieces; that works because function declarations are hoisted through the whole enclosing
  // function, while var assignments take effect only in order.
  s.append(kScript1).append(motion).append(kScript1b);
  // In kScript4, captureTicks() reads tick texts with tickNum() and regenTicks() writes them with
  // tickText(). A zoom fits a line through the first and last tick: with 8 ticks from 0 at x 50 to
  // 70 at x 750, the slope is 0.1 and the offset -5. In a view from x 90 of width 560 the first
  // tick moves to 90+0.5/8*560 = 125 and stands for 7.5. If either end tick reads no number,
  // linFit() gives null and that axis is left as it was.
  s.append(kTickJs);
  // These run at load, so dpts must be filled by now. On a still page the order also means that
  // the focusin listener giving a mark its role and label is added before the one from
  // kSharedFocusTip; listeners on one element run in the order they were added, so the label is in
  // place when the tooltip appears.
  if (access) s.append(labels).append(kMarkKeys);
  s.append(kScript2);
  // Must follow kScript2: setAttribute() on a tip not yet assigned would throw and stop the
  // function, leaving the chart without the listeners of the later pieces.
  if (access) s.append(kTipAccess);
  // Apart from function declarations this piece runs only the cardAttrs assignment, which
  // carriesCard() needs before the first hover. hitTest() returns indices with a parallel els
  // array, and the mousemove handler in kScript4 compares both: two marks may share an index yet
  // carry different cards, so comparing indices alone would leave the old card up.
  s.append(kScript3);
  // renderTip() places the tooltip at the last mouse event if there was one, so the focus handlers
  // call placeTip() again afterwards with the mark's own position.
  if (access) s.append(focus);
  // Must be last, as it ends with the text that closes the function and the script element; just
  // before that it takes the view box and starts the entrance. Its zkRescale() refits the chart
  // after a legend click: with data-zk '50,36,700,360' and values from 0 to 80, a bar of 20 gets
  // its top at 36+round(0.75*360) = 306 and a height of 396-306 = 90. A lowest value above zero is
  // replaced by 0, so bars keep their baseline, and with no value left to show the scale stays as
  // it was.
  s.append(kScript4);
  return s;
}

}  // namespace

// Gives the animated form. The view points into a static string that is not changed once built, so
// it stays valid after the call and later calls return the same text without copying it.
std::string_view page_script() {
  // Built on the first call; other threads that arrive meanwhile wait for it. The access flag is
  // thus read once, and a later change to it would not reach this text. If building throws, for
  // want of memory say, the next call tries again.
  static const std::string script = assemble(false);
  return script;
}

// Gives the form for a page of many marks. It saves work at load only: a selection, a double-click
// zoom or a reset still visits every mark, through the same kScript4 as the animated form.
std::string_view still_page_script() {
  // A static of its own, so a program that serves both forms holds both texts.
  static const std::string script = assemble(true);
  return script;
}

// Gives the bare legend script. It reads window.__zk_legend_pos__, so that has to be set first; a
// value other than left, top or bottom falls back to right. It works on the first svg of the
// document, and window.__zkleg__ lets it run once per window: a second copy returns at once.
std::string_view legend_placement_script() {
  // The lambda is called on the spot, which lets the string be built in several appends and still
  // be a const static.
  static const std::string script = [] {
    std::string s;
    s.reserve(kLegendPlacementOpen.size() + kTickJs.size() + kInkJs.size() + kLegendPlacementScript.size());
    // The opening comes first so that what the helper pieces declare stays inside the function,
    // and because the body's early returns would be a syntax error at the top level of a script.
    // The body calls tickText() in relayout() and zkInk() for the colour of its texts. relayout()
    // shares the plot evenly among the shown bars: 5 upright bars in a width of 700 get 140 each,
    // and with a fill of 0.7 each is 98 wide and set in by 21.
    s.append(kLegendPlacementOpen).append(kTickJs).append(kInkJs).append(kLegendPlacementScript);
    return s;
  }();
  return script;
}

}  // namespace korv::plot::html

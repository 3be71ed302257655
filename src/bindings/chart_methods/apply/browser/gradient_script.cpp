/*
 * Supplies a browser script that recolours the marks of the page's first SVG by value. The script
 * reads the scale name from window.__zk_gradient__, gathers one number per mark, finds their range
 * and blends between the colour stops of the chosen scale. It runs at once where it is placed, so
 * the SVG and the setting must already exist by then.
 */
#include "bindings/chart_methods/apply/browser/gradient_script.hpp"

namespace korv::methods::browser {

// A non-empty data-v wins over data-y, and text that is no number counts as 0. Fewer than two
// marks change nothing; equal values all get the first stop, because a zero range becomes 1. An
// unknown scale falls back to density. With density and values 0, 10 and 80, the 10 gives t =
// 0.125 and s = 0.5, halfway between the first two stops: rgb(53,142,227).
std::string_view gradient_recolour_script() {
  return "(function(){var cfg=window.__zk_gradient__||{};var svg=document.querySelector('svg');if(!svg)return;"
         "var S={density:[[99,102,241],[6,182,212],[34,197,94],[251,191,36],[239,68,68]],"
         "viridis:[[68,1,84],[59,82,139],[33,144,140],[93,200,99],[253,231,37]],"
         "plasma:[[13,8,135],[106,0,168],[177,42,144],[225,100,98],[252,166,54],[240,249,33]],"
         "inferno:[[0,0,4],[66,10,104],[147,38,103],[221,81,58],[252,165,10],[252,255,164]],"
         "magma:[[0,0,4],[59,15,112],[140,41,129],[222,73,104],[254,159,109],[252,253,191]],"
         "cividis:[[0,34,78],[53,68,107],[102,105,112],[149,143,120],[202,185,105],[254,232,56]],"
         "turbo:[[48,18,59],[65,69,171],[70,117,237],[57,162,252],[27,207,212],[36,236,159],[97,252,108],"
         "[164,252,61],[209,232,52],[243,198,58],[254,155,45],[243,99,21],[201,41,3],[122,4,3]],"
         "rdbu:[[5,48,97],[33,102,172],[67,147,195],[146,197,222],[209,229,240],[247,247,247],[253,219,199],"
         "[244,165,130],[214,96,77],[178,24,43],[103,0,31]],"
         "blues:[[247,251,255],[222,235,247],[198,219,239],[158,202,225],[107,174,214],[66,146,198],[33,113,181],"
         "[8,81,156],[8,48,107]],"
         "reds:[[255,245,240],[254,224,210],[252,187,161],[252,146,114],[251,106,74],[239,59,44],[203,24,29],"
         "[165,15,21],[103,0,13]],"
         "greens:[[247,252,245],[229,245,224],[199,233,192],[161,217,155],[116,196,118],[65,171,93],[35,139,69],"
         "[0,109,44],[0,68,27]]};"
         "var ms=svg.querySelectorAll('[data-idx][data-v],[data-idx][data-y]');if(ms.length<2)return;"
         "var vs=[];ms.forEach(function(m){var a=m.getAttribute('data-v');if(a==null||a==='')a=m.getAttribute('data-y');"
         "var v=parseFloat(a);vs.push(isNaN(v)?0:v);});"
         "var mn=Math.min.apply(null,vs),mx=Math.max.apply(null,vs),rg=mx-mn;if(rg===0)rg=1;"
         "var st=Object.prototype.hasOwnProperty.call(S,cfg.scale)?S[cfg.scale]:S.density,L=st.length-1;"
         "ms.forEach(function(m,k){var t=Math.min(1,Math.max(0,(vs[k]-mn)/rg)),s=t*L,i=Math.floor(s),"
         "j=Math.min(i+1,L),f=s-i,c=[0,1,2].map(function(q){return Math.round(st[i][q]+(st[j][q]-st[i][q])*f);});"
         "m.style.setProperty('fill','rgb('+c.join(',')+')','important');});})()";
}

}  // namespace korv::methods::browser

var s = "abc";
var u = s + "-" + s;
print(u, " ", u.length, " ", s.length + 1);
var w = "";
for (var i = 0; i < 5; i++) { w = w + i + ","; }
print(" ", w, " ", w.length);
var q = 'it' + "'s";
print(" ", q);

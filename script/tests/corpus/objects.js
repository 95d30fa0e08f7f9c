var p = {x: 3, y: 4};
print(p.x * p.x + p.y * p.y, " ", p.x + p.y);
var a = [5, 6, 7];
var s = 0;
for (var i = 0; i < a.length; i++) { s = s + a[i]; }
print(" ", s, " ", a.length);
var o = {name: "zn", n: 2};
print(" ", o.name + o.n);
var m = [[1, 2], [3, 4]];
print(" ", m[1][0] + m[0][1]);

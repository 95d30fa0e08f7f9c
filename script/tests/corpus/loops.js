var count = 0;
for (var i = 0; i < 20; i++) {
  if (i % 2 == 0) continue;
  if (i > 15) break;
  var j = 0;
  while (j < i) { j = j + 2; count = count + 1; }
}
print(count);
var k = 10;
var out = "";
while (k > 0) { k = k - 3; out = out + k + ";"; }
print(" ", out, " ", k >= -2 && k < 0, " ", k == -2 || k == 7);

object Form1: TForm1
  Left = 223
  Top = 258
  Width = 579
  Height = 480
  Caption = 'Dorvane'
  Color = clBtnFace
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = 'ＭＳ Ｐゴシック'
  Font.Style = []
  Icon.Data = {
    0000010001002020100001000400E80200001600000028000000200000004000
    0000010004000000000080020000000000000000000010000000000000000000
    0000000080000080000000808000800000008000800080800000C0C0C0008080
    80000000FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF000000
    0000000000000000000000000000000000000000000000000000000000000C44
    44444444444444444444444440000C4444444444444444444444444444000C44
    44E4446444E4446444E4446444000C4444444444444444444444444444000C44
    44444400044444444444444444000C4444444BBB044444444400000444000C44
    44444BBB004444444BBBBB0444000C44444444BBB0444444BBB44B4444000C44
    444444BBB044444BBB04444444000C44444444BBB004444BBB04444444000C44
    4444444BBB04444BBB04444444000C444444444BBB04444BBB04444444000C44
    4444444BBB04444BBB04444444000C444444444BBB04444BBB04444444000C44
    4444444BBB04444BBB04444444000C444444444BBB04444BBB04444444000C44
    4444444BBB04444BBB04444444000C444400444BBB04444BBB04444444000C44
    4BB0000BBB00000BBB00000444000C444BBBBBBBBBBBBBBBBBBBBB0044000C44
    44BBBBBBBBBBBBBBBBBBBBB044000C44444BFFFFFFFFFFFFFFFFFBB444000C44
    44444444444444444444444444000C4444444444444444444444444444000C44
    44444444444444444444444444000C4444444444444444444444444444000C44
    44444444444444444444444444000CC4444444444444444444444444440000CC
    CCCCCCCCCCCCCCCCCCCCCCCCCC0000000000000000000000000000000000FFFF
    FFFFC00000038000000180000001800000018000000180000001800000018000
    0001800000018000000180000001800000018000000180000001800000018000
    0001800000018000000180000001800000018000000180000001800000018000
    00018000000180000001800000018000000180000001C0000003FFFFFFFF}
  OldCreateOrder = False
  OnCreate = FormCreate
  OnResize = FormResize
  PixelsPerInch = 96
  TextHeight = 12
  object Label1: TLabel
    Left = 456
    Top = 16
    Width = 58
    Height = 12
    Caption = '求める桁数'
  end
  object Label2: TLabel
    Left = 480
    Top = 40
    Width = 33
    Height = 12
    Caption = 'Label2'
  end
  object Button1: TButton
    Left = 456
    Top = 88
    Width = 89
    Height = 41
    Caption = '計算'
    TabOrder = 0
    OnClick = Button1Click
  end
  object Memo1: TMemo
    Left = 40
    Top = 16
    Width = 385
    Height = 417
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ 明朝'
    Font.Style = []
    Lines.Strings = (
      'Memo1')
    ParentFont = False
    TabOrder = 1
  end
  object ComboBox1: TComboBox
    Left = 456
    Top = 32
    Width = 89
    Height = 20
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -12
    Font.Name = 'ＭＳ 明朝'
    Font.Style = []
    ItemHeight = 12
    Items.Strings = (
      '   10000'
      '   20000'
      '   30000'
      '   40000'
      '   50000'
      '   60000'
      '   70000'
      '   80000'
      '   90000'
      '  100000')
    ParentFont = False
    TabOrder = 2
    OnChange = ComboBox1Change
  end
  object Button2: TButton
    Left = 456
    Top = 160
    Width = 89
    Height = 41
    Caption = '記録'
    TabOrder = 3
    OnClick = Button2Click
  end
  object Button3: TButton
    Left = 456
    Top = 232
    Width = 89
    Height = 41
    Caption = '終了'
    TabOrder = 4
    OnClick = Button3Click
  end
  object Memo2: TMemo
    Left = 456
    Top = 304
    Width = 89
    Height = 129
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -12
    Font.Name = 'ＭＳ 明朝'
    Font.Style = []
    Lines.Strings = (
      'マチンの公式'
      'π='
      ' 16*T(1/5)'
      ' -4*T(1/239)'
      '(Tはtan-1)'
      'を利用して'
      '計算します ')
    ParentFont = False
    TabOrder = 5
  end
  object Label3: TLabel
    Left = 40
    Top = 437
    Width = 505
    Height = 12
    Caption = ''
  end
end
